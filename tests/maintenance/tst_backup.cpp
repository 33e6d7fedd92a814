#include "backup_fixture.h"
#include "file_bytes.h"
#include "full_disk.h"
#include "maintenance/backup_plan.h"
#include "maintenance/backup_set.h"
#include "maintenance/backup_window.h"
#include "maintenance/data_reorganisation.h"
#include "maintenance/data_reorganisation_window.h"
#include "maintenance/table_files.h"
#include "maintenance/table_rebuild.h"
#include "maintenance_fixture.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/dictionary.h"
#include "platform/engine_setting.h"
#include "platform/gbk.h"
#include "platform/library_database.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "sample_library.h"
#include "shell/file_routines.h"
#include "shell/login.h"
#include "shell/wait_box.h"
#include "test_tree.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <csignal>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using namespace lectora;
using namespace lectora::test;
using namespace lectora::maintenance;

namespace {

// The format read back without any of our code: zlib itself and the manifest's lines.
QByteArray inflateAll(const QByteArray &stream, bool *clean)
{
    z_stream z {};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    z.avail_in = static_cast<uInt>(stream.size());
    QByteArray out;
    char buffer[1 << 15];
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
    } while (rc == Z_OK);
    *clean = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return out;
}

QByteArray deflateLevel1(const QByteArray &bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size,
        reinterpret_cast<const Bytef *>(bytes.constData()), static_cast<uLong>(bytes.size()), 1);
    out.resize(static_cast<qsizetype>(size));
    return out;
}

struct ReadBack
{
    QStringList lines; // manifest lines without their CR LF
    QMap<QString, QString> values;
    QList<QByteArray> files;
    int volumes = 0;
};

// Reads a set in `folder` the way an outside tool would.
ReadBack readSet(const QString &folder)
{
    ReadBack back;
    bool clean = false;
    const QByteArray manifest = inflateAll(readFile(folder + "/disk1"), &clean);
    if (!clean || !manifest.endsWith("\r\n"))
        return back;
    for (const QByteArray &line : manifest.chopped(1).split('\n')) {
        if (!line.endsWith('\r'))
            return {};
        back.lines << fromGbk(line.chopped(1));
        const int eq = back.lines.last().indexOf('=');
        if (eq > 0)
            back.values.insert(back.lines.last().left(eq), back.lines.last().mid(eq + 1));
    }
    QByteArray joined;
    for (int n = 1; QFile::exists(folder + QStringLiteral("/TRBACK%1.TSB").arg(n)); ++n) {
        if (readFile(folder + QStringLiteral("/disk%1").arg(n)) != readFile(folder + "/disk1"))
            return {};
        joined += readFile(folder + QStringLiteral("/TRBACK%1.TSB").arg(n));
        back.volumes = n;
    }
    if (joined.size() != back.values.value("COMPSIZE").toLongLong())
        return {};
    const QByteArray data = inflateAll(joined, &clean);
    if (!clean || data.size() != back.values.value("TOTALSIZE").toLongLong())
        return {};
    qint64 offset = 0;
    for (int k = 1; k <= back.values.value("FILECOUNT").toInt(); ++k) {
        const qint64 length
            = back.values.value(QStringLiteral("FILE%1").arg(k)).section(',', 2).toLongLong();
        back.files << data.mid(offset, length);
        offset += length;
    }
    return back;
}

// Swaps the row ids of the first two rows of the first table leaf page holding two rows:
// the file still opens and every row still reads, but its page contradicts the table's
// order, as a page damaged on the disk does. False when no such page was found.
bool swapRowIdsOnAPage(QByteArray &file)
{
    const auto byte = [&file](qsizetype at) { return quint8(file.at(at)); };
    const auto twoBytes = [&](qsizetype at) { return (byte(at) << 8) | byte(at + 1); };
    const qsizetype pageSize = twoBytes(16) == 1 ? 65536 : twoBytes(16);
    for (qsizetype page = pageSize; page + pageSize <= file.size(); page += pageSize) {
        if (byte(page) != 0x0D || twoBytes(page + 3) < 2)
            continue;
        qsizetype rowIds[2];
        for (int cell = 0; cell < 2; ++cell) {
            qsizetype at = page + twoBytes(page + 8 + 2 * cell);
            while (byte(at) & 0x80) // the payload's length
                ++at;
            rowIds[cell] = at + 1;
        }
        // One-byte row ids, as the first rows of a small table have.
        if ((byte(rowIds[0]) | byte(rowIds[1])) & 0x80)
            return false;
        std::swap(file[rowIds[0]], file[rowIds[1]]);
        return true;
    }
    return false;
}

// Opens bytes of a table file as an SQLite database of its own.
QList<QStringList> tableFileRows(const QByteArray &bytes, const QString &table, QTemporaryDir &dir)
{
    const QString path = dir.filePath(table + ".check");
    writeFile(path, bytes);
    QList<QStringList> rows;
    {
        QSqlDatabase db = openDatabaseFile("tablefile-check", path, false);
        rows = dumpTable(db, table);
    }
    closeDatabase("tablefile-check");
    return rows;
}

// A set of one table file of `size` bytes of noise, which does not compress: the file
// and its compressed stream ("stream") in `work`, the file's bytes in `data`.
BackupManifest noiseSet(const QTemporaryDir &work, qsizetype size, QByteArray &data)
{
    data = QByteArray(size, '\0');
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
    writeFile(work.filePath("TSG_DMB.DB"), data);
    BackupManifest m;
    m.CZY = "SYS-系统管理员";
    m.BACKUPTIME = "2026-12-15 10:00:00";
    m.files << BackupFileEntry { "TSG_DMB.DB", "代码表", data.size() };
    m.TOTALSIZE = data.size();
    m.FILECOUNT = 1;
    m.COMPSIZE = compressFiles({ work.filePath("TSG_DMB.DB") }, work.filePath("stream"));
    return m;
}

const QStringList kPhotoTables { "TSG_READER" };

// Answers as scripted and notes every message asked while a wait box is in sight: the box
// stays on top and would cover the message's buttons.
class WaitBoxWatch : public ScriptedInteraction
{
public:
    QStringList covered;

    QMessageBox::StandardButton message(QWidget *parent, const QString &title, const QString &text,
        MessageIcon icon, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton defaultButton) override
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (qobject_cast<WaitBox *>(window) && window->isVisible())
                covered << text;
        return ScriptedInteraction::message(parent, title, text, icon, buttons, defaultButton);
    }
};

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    void manifestText()
    {
        BackupManifest m;
        m.CZY = "SYS-系统管理员";
        m.BACKUPTIME = "2026-12-14 09:05:07";
        m.files << BackupFileEntry { "TSG_TSGC.DB", "馆藏图书", 8192 }
                << BackupFileEntry { "TSG_TXM.DB", "图书,财产", 4096 };
        m.FILECOUNT = 2;
        m.TOTALSIZE = 12288;
        m.COMPSIZE = 777;
        const QByteArray expected = toGbk("[TSGBACK]\r\nCZY=SYS-系统管理员\r\n"
                                          "BACKUPTIME=2026-12-14 09:05:07\r\n"
                                          "FILE1=TSG_TSGC.DB,馆藏图书,8192\r\n"
                                          "FILE2=TSG_TXM.DB,图书，财产,4096\r\n"
                                          "FILECOUNT=2\r\nTOTALSIZE=12288\r\nCOMPSIZE=777\r\n");
        QCOMPARE(m.text(), expected);
        const BackupManifest back = BackupManifest::parse(expected);
        QCOMPARE(back.CZY, m.CZY);
        QCOMPARE(back.files.size(), 2);
        QCOMPARE(back.files.at(1).description, QStringLiteral("图书，财产"));
        QCOMPARE(back.files.at(1).length, 4096);
        QCOMPARE(back.COMPSIZE, 777);
        checkManifestConsistent(back);
        QCOMPARE(expandBytes(compressBytes(expected)), expected);
        // Level 1, as the format asks: the zlib header says "fastest".
        QCOMPARE(static_cast<unsigned char>(compressBytes(expected).at(1)), 0x01);
    }

    void backupTimeAndSameSet_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("valid");
        QTest::newRow("as written") << "2026-12-14 09:05:07" << true;
        QTest::newRow("short numbers") << "2026-1-4 9:5:7" << true;
        QTest::newRow("month zero") << "2026-00-14 09:05:07" << false;
        QTest::newRow("no blank") << "2026-12-14" << false;
        QTest::newRow("slashes") << "2026/12/14 09:05:07" << false;
        QTest::newRow("empty") << "" << false;
    }

    void backupTimeAndSameSet()
    {
        QFETCH(QString, time);
        QFETCH(bool, valid);
        BackupManifest m;
        m.BACKUPTIME = time;
        QCOMPARE(CheckBackupTime(m), valid);
        BackupManifest first;
        first.FILECOUNT = 1;
        first.TOTALSIZE = 10;
        first.COMPSIZE = 9;
        BackupManifest later = first;
        later.BACKUPTIME = time;
        QCOMPARE(CheckSameBackupSet(first, later), !time.isEmpty());
        later.COMPSIZE = 8;
        QVERIFY(!CheckSameBackupSet(first, later));
    }

    void unsoundManifestsAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("fault"); // the text the refusal logs; none when sound
        QTest::newRow("sound") << "TSG_TXM.DB" << qint64(100) << qint64(1) << QString();
        QTest::newRow("a path") << "../TSG_TXM.DB" << qint64(100) << qint64(1)
                                << QStringLiteral("备份清单中的\"../TSG_TXM.DB\"不是数据表文件名");
        QTest::newRow("an absolute path")
            << "/etc/TSG_TXM.DB" << qint64(100) << qint64(1)
            << QStringLiteral("备份清单中的\"/etc/TSG_TXM.DB\"不是数据表文件名");
        QTest::newRow("lengths not adding up")
            << "TSG_TXM.DB" << qint64(99) << qint64(1)
            << QStringLiteral("备份清单中各文件的长度之和与 TOTALSIZE 不符");
        QTest::newRow("count wrong")
            << "TSG_TXM.DB" << qint64(100) << qint64(2)
            << QStringLiteral("备份清单的文件数 FILECOUNT 与所列的文件不符");
    }

    void unsoundManifestsAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(qint64, length);
        QFETCH(qint64, count);
        QFETCH(QString, fault);
        BackupManifest m;
        m.files << BackupFileEntry { name, "x", length };
        m.FILECOUNT = count;
        m.TOTALSIZE = 100;
        m.COMPSIZE = 50;
        const BackupManifest back = BackupManifest::parse(m.text());
        QString refusal;
        try {
            checkManifestConsistent(back);
        } catch (const BackupError &error) {
            refusal = error.text();
        }
        QCOMPARE(refusal, fault);
    }

    void multiVolumeSetReadsBackAndRestores()
    {
        TestTree tree;
        tree.openAsSuperUser();
        // Photos of noise do not compress: the set needs three disks of 1.1 MB.
        for (int i = 0; i < 4; ++i) {
            QByteArray photo(600 * 1024, '\0');
            QRandomGenerator generator(i + 1);
            generator.fillRange(reinterpret_cast<quint32 *>(photo.data()), photo.size() / 4);
            execSql(tree.db(), "INSERT INTO TSG_READER (ZJNO, READNAME, ZP) VALUES (?, ?, ?)",
                { QString::number(i), QStringLiteral("读者%1").arg(i), photo });
        }
        const auto before = dumpTable(tree.db(), "TSG_READER");
        QTemporaryDir work;
        QTemporaryDir disk;
        QTemporaryDir shelf; // where the full disks go
        execSql(tree.db(), "DROP TABLE TSG_QKZD"); // a table gone since the list was made
        const QList<TableFile> files = writeTableFiles(tsgFile(tree.state().DataDir),
            { { "TSG_READER", "读者档案库" }, { "TSG_DMB", "代码表" }, { "TSG_QKZD", "期刊征订" } },
            work.path());
        QCOMPARE(files.size(), 2); // the dropped table is skipped
        BackupManifest m;
        m.CZY = "SYS-系统管理员";
        m.BACKUPTIME = "2026-12-14 10:00:00";
        for (const TableFile &f : files) {
            m.files << BackupFileEntry { f.table + ".DB", f.description, f.length };
            m.TOTALSIZE += f.length;
        }
        m.FILECOUNT = m.files.size();
        m.COMPSIZE = compressFiles({ files.at(0).path, files.at(1).path }, work.filePath("stream"));

        const qint64 capacity = 1100 * 1024;
        auto used = [&disk] {
            qint64 sum = 0;
            for (const QFileInfo &info : QDir(disk.path()).entryInfoList(QDir::Files))
                sum += info.size();
            return sum;
        };
        int changes = 0;
        VolumeWriting writing;
        writing.freeBytes = [&](const QString &) { return capacity - used(); };
        writing.askNextDisk = [&](const QString &) {
            ++changes;
            for (const QString &name : QDir(disk.path()).entryList(QDir::Files))
                QFile::rename(disk.filePath(name), shelf.filePath(name));
            return true;
        };
        const int volumes = writeVolumes(disk.path(), compressBytes(m.text()),
            work.filePath("stream"), m.COMPSIZE, false, writing);
        QCOMPARE(volumes, 3);
        QCOMPARE(changes, 2);
        for (const QString &name : QDir(disk.path()).entryList(QDir::Files))
            QFile::rename(disk.filePath(name), shelf.filePath(name));
        QCOMPARE(QDir(shelf.path()).entryList(QDir::Files, QDir::Name),
            QStringList(
                { "TRBACK1.TSB", "TRBACK2.TSB", "TRBACK3.TSB", "disk1", "disk2", "disk3" }));
        for (int n = 1; n <= 3; ++n)
            QVERIFY(QFileInfo(shelf.filePath(QStringLiteral("TRBACK%1.TSB").arg(n))).size()
                <= capacity - 2048);

        const ReadBack back = readSet(shelf.path());
        QCOMPARE(back.volumes, 3);
        QCOMPARE(back.lines.value(0), QStringLiteral("[TSGBACK]"));
        QCOMPARE(back.lines.value(1), QStringLiteral("CZY=SYS-系统管理员"));
        QCOMPARE(back.lines.value(2), QStringLiteral("BACKUPTIME=2026-12-14 10:00:00"));
        QCOMPARE(back.lines.value(3),
            QStringLiteral("FILE1=TSG_READER.DB,读者档案库,%1").arg(files.at(0).length));
        QCOMPARE(back.lines.value(5), QStringLiteral("FILECOUNT=2"));
        QCOMPARE(back.lines.size(), 8);
        QTemporaryDir check;
        QCOMPARE(tableFileRows(back.files.at(0), "TSG_READER", check), before);
        QCOMPARE(
            tableFileRows(back.files.at(1), "TSG_DMB", check), dumpTable(tree.db(), "TSG_DMB"));

        // Our own reader asks for the later disks and gets the same files.
        QTemporaryDir expanded;
        QList<int> asked;
        VolumeReading reading;
        reading.nextVolume = [&](int n) {
            asked << n;
            return shelf.path();
        };
        const QStringList paths = readVolumes(shelf.path(), m, expanded.path(), reading);
        QCOMPARE(asked, QList<int>({ 2, 3 }));
        QCOMPARE(readFile(paths.at(0)), back.files.at(0));
        const Dictionary dictionary = Dictionary::fromDatabase(tree.db());
        const QStringList readerColumns
            = columnsARestoreNeeds(*dictionary.table(QStringLiteral("TSG_READER")));
        QVERIFY(readerColumns.contains("ZJNO"));
        QVERIFY(isSoundTableFile(paths.at(0), "TSG_READER", readerColumns));
        QVERIFY(!isSoundTableFile(paths.at(0), "TSG_DMB", readerColumns));
        QVERIFY(!isSoundTableFile(paths.at(0), "TSG_READER", readerColumns + QStringList { "LB" }));
    }

    void damagedStreamsAreRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("fault"); // the text the refusal logs
        QTest::newRow("truncated slice")
            << "truncate" << QStringLiteral("压缩数据没有在备份清单所说之处结束");
        QTest::newRow("bytes after the stream")
            << "append" << QStringLiteral("各盘的数据比清单中的 COMPSIZE 多");
        // The flipped byte still inflates, to more than the manifest's lengths.
        QTest::newRow("flipped byte")
            << "flip" << QStringLiteral("备份数据比清单中的 TOTALSIZE 长");
        QTest::newRow("length one longer")
            << "longer" << QStringLiteral("压缩数据没有在备份清单所说之处结束");
    }

    void damagedStreamsAreRefused()
    {
        QFETCH(QString, damage);
        QFETCH(QString, fault);
        QTemporaryDir dir;
        QByteArray data(50000, 'a');
        for (int i = 0; i < data.size(); ++i)
            data[i] = char('a' + (i * 7919 % 26));
        QByteArray stream = deflateLevel1(data);
        BackupManifest m;
        m.BACKUPTIME = "2026-12-14 10:00:00";
        m.files << BackupFileEntry { "TSG_DMB.DB", "代码表", data.size() };
        m.FILECOUNT = 1;
        m.TOTALSIZE = data.size();
        m.COMPSIZE = stream.size();
        if (damage == "truncate")
            stream.chop(10);
        else if (damage == "append")
            stream.append("xx");
        else if (damage == "flip")
            stream[stream.size() / 2] = char(stream.at(stream.size() / 2) ^ 0x55);
        else {
            m.files[0].length += 1;
            m.TOTALSIZE += 1;
        }
        if (damage != "append")
            m.COMPSIZE = stream.size();
        writeFile(dir.filePath("TRBACK1.TSB"), stream);
        QDir().mkpath(dir.filePath("out"));
        QString refusal;
        try {
            readVolumes(dir.path(), m, dir.filePath("out"), VolumeReading {});
        } catch (const BackupError &error) {
            refusal = error.text();
        }
        QCOMPARE(refusal, fault);
    }

    // What a backup broken off in the target folder left there (its manifest alone, a
    // slice not yet whole, an older set's files) is gone when the next backup into that
    // folder is written, on one disk and on several: only the new set remains.
    void leftoversOfABrokenOffBackupAreCleared_data()
    {
        QTest::addColumn<QStringList>("leftovers");
        QTest::addColumn<qint64>("capacity"); // 0: the set fits one disk
        QTest::newRow("manifest alone") << QStringList { "disk1" } << qint64(0);
        QTest::newRow("manifest and a slice not yet renamed")
            << QStringList { "disk1", "TRBACK1.TSB.part" } << qint64(0);
        QTest::newRow("an older set, names in capitals")
            << QStringList { "DISK1", "trback1.tsb" } << qint64(0);
        QTest::newRow("manifest alone, set on several disks")
            << QStringList { "disk1", "TRBACK1.TSB.part" } << qint64(1100 * 1024);
    }
    void leftoversOfABrokenOffBackupAreCleared()
    {
        QFETCH(QStringList, leftovers);
        QFETCH(qint64, capacity);
        QTemporaryDir work;
        QTemporaryDir disk;
        QTemporaryDir shelf;
        QByteArray data;
        const BackupManifest m = noiseSet(work, 1300 * 1024, data); // two disks of 1.1 MB
        for (const QString &name : leftovers)
            writeFile(disk.filePath(name), compressBytes("[TSGBACK]\r\nCZY=old\r\n"));

        auto used = [&disk] {
            qint64 sum = 0;
            for (const QFileInfo &info : QDir(disk.path()).entryInfoList(QDir::Files))
                sum += info.size();
            return sum;
        };
        VolumeWriting writing;
        writing.freeBytes
            = [&](const QString &) { return capacity > 0 ? capacity - used() : qint64(1) << 30; };
        writing.askNextDisk = [&](const QString &) {
            for (const QString &name : QDir(disk.path()).entryList(QDir::Files))
                QFile::rename(disk.filePath(name), shelf.filePath(name));
            // The next disk holds a broken-off backup's leftovers too.
            for (const QString &name : leftovers)
                writeFile(disk.filePath(QString(name).replace('1', '2')), "old");
            return true;
        };
        const int volumes = writeVolumes(disk.path(), compressBytes(m.text()),
            work.filePath("stream"), m.COMPSIZE, false, writing);
        QCOMPARE(volumes > 1, capacity > 0);
        for (const QString &name : QDir(disk.path()).entryList(QDir::Files))
            QFile::rename(disk.filePath(name), shelf.filePath(name));
        QStringList expected;
        for (int n = 1; n <= volumes; ++n)
            expected << QStringLiteral("TRBACK%1.TSB").arg(n);
        for (int n = 1; n <= volumes; ++n)
            expected << QStringLiteral("disk%1").arg(n);
        QCOMPARE(QDir(shelf.path()).entryList(QDir::Files, QDir::Name), expected);
        const ReadBack back = readSet(shelf.path());
        QCOMPARE(back.volumes, volumes);
        QCOMPARE(back.values.value("BACKUPTIME"), QStringLiteral("2026-12-15 10:00:00"));
        QCOMPARE(back.files.value(0), data);
    }

    // A target disk that fills while a volume is written keeps nothing of that volume: no
    // manifest without its slice, no part of a slice, its room given back; the set the
    // folder held before stays whole beside it.
    void volumeBrokenOffByAFullDiskIsTakenBack_data()
    {
        QTest::addColumn<qint64>("claimedFree"); // what the disk says it has
        QTest::newRow("one volume") << (qint64(1) << 30);
        QTest::newRow("set on several disks") << qint64(1100 * 1024);
    }
    void volumeBrokenOffByAFullDiskIsTakenBack()
    {
        QFETCH(qint64, claimedFree);
        if (geteuid() != 0)
            LECTORA_SKIP(QStringLiteral("a small file system is mounted only as root"));
        QTemporaryDir work;
        QTemporaryDir small;
        std::function<void()> unmountDisk;
        if (!mountSmallDisk(small.path(), "64k", unmountDisk))
            LECTORA_SKIP(QStringLiteral("no small file system could be mounted"));
        const auto unmount = qScopeGuard(unmountDisk);
        QByteArray data;
        const BackupManifest m = noiseSet(work, 1300 * 1024, data);
        VolumeWriting writing;
        // A disk change for room is taken; the disk holding the last set is not given up.
        writing.askNextDisk = [](const QString &why) { return why.isEmpty(); };
        const QByteArray lastData("the last set");
        writeFile(work.filePath("last"), lastData);
        BackupManifest last;
        last.BACKUPTIME = "2026-12-14 10:00:00";
        last.files << BackupFileEntry { "TSG_DMB.DB", "代码表", lastData.size() };
        last.TOTALSIZE = lastData.size();
        last.FILECOUNT = 1;
        last.COMPSIZE = compressFiles({ work.filePath("last") }, work.filePath("last.stream"));
        writing.freeBytes = [&](const QString &) { return qint64(60 * 1024); };
        QCOMPARE(writeVolumes(small.path(), compressBytes(last.text()),
                     work.filePath("last.stream"), last.COMPSIZE, false, writing),
            1);

        writing.freeBytes = [&](const QString &) { return claimedFree; };
        QVERIFY_THROWS_EXCEPTION(BackupError,
            writeVolumes(small.path(), compressBytes(m.text()), work.filePath("stream"), m.COMPSIZE,
                false, writing));
        QCOMPARE(QDir(small.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
            QStringList({ "TRBACK1.TSB", "disk1" }));
        const ReadBack back = readSet(small.path());
        QCOMPARE(back.values.value("BACKUPTIME"), last.BACKUPTIME);
        QCOMPARE(back.files, QList<QByteArray> { lastData });
    }

    // A disk holding the last set takes a new set only where all of it fits beside that
    // set. Where it would fit only in the last set's room, the next disk is asked for, and
    // the last set stays whole on its disk, whether the operator puts in another disk or
    // gives up.
    void lastSetIsNeverSplitUp_data()
    {
        QTest::addColumn<bool>("anotherDisk");
        QTest::newRow("another disk put in") << true;
        QTest::newRow("operator gives up") << false;
    }
    void lastSetIsNeverSplitUp()
    {
        QFETCH(bool, anotherDisk);
        QTemporaryDir lastWork;
        QTemporaryDir work;
        QTemporaryDir disk;
        QTemporaryDir shelf; // where the disk holding the last set goes
        QByteArray lastData;
        BackupManifest last = noiseSet(lastWork, 40 * 1024, lastData);
        last.BACKUPTIME = "2026-12-14 10:00:00";
        QByteArray data;
        const BackupManifest m = noiseSet(work, 70 * 1024, data);
        const qint64 capacity = 100 * 1024;
        auto used = [&disk] {
            qint64 sum = 0;
            for (const QFileInfo &info : QDir(disk.path()).entryInfoList(QDir::Files))
                sum += info.size();
            return sum;
        };
        VolumeWriting writing;
        writing.freeBytes = [&](const QString &) { return capacity - used(); };
        QCOMPARE(writeVolumes(disk.path(), compressBytes(last.text()), lastWork.filePath("stream"),
                     last.COMPSIZE, false, writing),
            1);

        QStringList asked;
        writing.askNextDisk = [&](const QString &why) {
            asked << why;
            if (!anotherDisk)
                return false;
            for (const QString &name : QDir(disk.path()).entryList(QDir::Files))
                QFile::rename(disk.filePath(name), shelf.filePath(name));
            return true;
        };
        if (anotherDisk) {
            QCOMPARE(writeVolumes(disk.path(), compressBytes(m.text()), work.filePath("stream"),
                         m.COMPSIZE, false, writing),
                1);
            QCOMPARE(readSet(disk.path()).files, QList<QByteArray> { data });
        } else {
            QVERIFY_THROWS_EXCEPTION(BackupError,
                writeVolumes(disk.path(), compressBytes(m.text()), work.filePath("stream"),
                    m.COMPSIZE, false, writing));
        }
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains(QStringLiteral("另一次的备份")), qPrintable(asked.first()));
        const QString lastSetDisk = anotherDisk ? shelf.path() : disk.path();
        QCOMPARE(QDir(lastSetDisk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
            QStringList({ "TRBACK1.TSB", "disk1" }));
        const ReadBack back = readSet(lastSetDisk);
        QCOMPARE(back.values.value("BACKUPTIME"), last.BACKUPTIME);
        QCOMPARE(back.files, QList<QByteArray> { lastData });
    }

    // Every volume keeps room for its manifest beside its slice, on a real disk that hands
    // out whole blocks: where the free space takes the slice but not the slice and the
    // manifest, the slice is cut shorter or the next disk asked for, and the set reads back
    // whole from its disks.
    void everyVolumeKeepsRoomForItsManifest_data()
    {
        QTest::addColumn<int>("blocksLess"); // the stream: the disk's free space less these
        QTest::addColumn<int>("bytesMore"); // blocks, plus these bytes
        // The stream fits the empty disk, with the 2048 bytes kept back, but its slice
        // takes every block the manifest needs.
        QTest::newRow("set that fits but not its manifest") << 1 << 1000;
        // The first disk takes all but a few bytes; they would fit where the first volume
        // left some room, but not beside their manifest.
        QTest::newRow("rest that fits but not its manifest") << 2 << 1000;
    }
    void everyVolumeKeepsRoomForItsManifest()
    {
        QFETCH(int, blocksLess);
        QFETCH(int, bytesMore);
        if (geteuid() != 0)
            LECTORA_SKIP(QStringLiteral("a small file system is mounted only as root"));
        QTemporaryDir work;
        QTemporaryDir disk;
        QTemporaryDir shelf; // where the full disks go
        std::function<void()> unmountDisk;
        if (!mountSmallDisk(disk.path(), "64k", unmountDisk))
            LECTORA_SKIP(QStringLiteral("no small file system could be mounted"));
        const auto unmount = qScopeGuard(unmountDisk);
        const qint64 free = DiskFreeBytes(disk.path());
        const qint64 block = QStorageInfo(disk.path()).blockSize();
        const qint64 wanted = free - blocksLess * block + bytesMore;
        // The stream of noise is the data and a few bytes of zlib.
        QByteArray data;
        const BackupManifest m = noiseSet(work, wanted - 16, data);
        QVERIFY2(qAbs(m.COMPSIZE - wanted) < 256, qPrintable(QString::number(m.COMPSIZE)));

        VolumeWriting writing;
        writing.freeBytes = diskFreeProbe();
        int changes = 0;
        writing.askNextDisk = [&](const QString &) {
            ++changes;
            for (const QString &name : QDir(disk.path()).entryList(QDir::Files))
                QFile::rename(disk.filePath(name), shelf.filePath(name));
            return true;
        };
        int volumes = 0;
        try {
            volumes = writeVolumes(disk.path(), compressBytes(m.text()), work.filePath("stream"),
                m.COMPSIZE, false, writing);
        } catch (const BackupError &error) {
            QFAIL(qPrintable(error.text()));
        }
        QCOMPARE(changes, volumes - 1);
        for (const QString &name : QDir(disk.path()).entryList(QDir::Files))
            QFile::rename(disk.filePath(name), shelf.filePath(name));
        const ReadBack back = readSet(shelf.path());
        QCOMPARE(back.volumes, volumes);
        QCOMPARE(back.files, QList<QByteArray> { data });
    }

    void backupWindowWritesOneVolumeThatRestoresIntoAnEmptyLibrary()
    {
        QTemporaryDir target;
        QMap<QString, QList<QStringList>> before;
        QStringList backedUp;
        QMap<QString, QString> listed; // description: the length the list shows
        QString listTotal;
        {
            TestTree tree;
            tree.openAsSuperUser();
            generateSampleLibrary(tree.db(), SampleLibrarySize { 40, 11, 6 });
            QVERIFY(
                scalar(tree.db(), "SELECT COUNT(*) FROM TSG_READER WHERE ZP IS NOT NULL").toInt()
                > 0);
            ScriptedInteraction ui;
            BackupWindow window(tree.state(), tree.db());
            const auto *list = window.DBGrid1->model();
            for (int row = 0; row < list->rowCount(); ++row)
                listed.insert(
                    list->index(row, 0).data().toString(), list->index(row, 1).data().toString());
            listTotal = window.StatusPanels.at(0)->text();
            chooseAll(window);
            QCOMPARE(window.chosenCount(), window.DBGrid1->model()->rowCount());
            for (int row = 0; row < window.DBGrid1->model()->rowCount(); ++row) {
                const QString table = backupTables(tree.db()).at(row).table;
                if (tableExists(tree.db(), table))
                    backedUp << table.toUpper();
            }
            before = dumpTables(tree.db(), backedUp);
            ui.fileAnswer(target.filePath("TRBACK1.TSB"));
            window.SpeedButtonbf->click();
            QCOMPARE(ui.texts(), QStringList());
            QCOMPARE(window.chosenCount(), 0);
            QCOMPARE(QDir(target.path()).entryList(QDir::Files, QDir::Name),
                QStringList({ "TRBACK1.TSB", "disk1" }));
        }
        QVERIFY(backedUp.contains("TSG_TSLT") && backedUp.contains("TSG_DZFK")
            && backedUp.contains("TSG_LMB") && !backedUp.contains("TSGYH")
            && !backedUp.contains("FSYSDATA"));

        const ReadBack back = readSet(target.path());
        QCOMPARE(back.values.value("FILECOUNT").toInt(), backedUp.size());
        QCOMPARE(back.values.value("CZY"), QStringLiteral("SYS-系统管理员"));
        QVERIFY(back.values.value("FILE1").startsWith(QStringLiteral("TSG_TSZD.DB,图书征订,")));
        // The list and the set's information show one measure: the length of each
        // table's file in the set, and their sum.
        for (int k = 1; k <= back.values.value("FILECOUNT").toInt(); ++k) {
            const QString entry = back.values.value(QStringLiteral("FILE%1").arg(k));
            QCOMPARE(listed.value(entry.section(',', 1, 1)),
                maintenance::byteCount(entry.section(',', 2).toLongLong()));
        }
        QCOMPARE(listTotal,
            QStringLiteral("共 %1 个文件  %2 字节")
                .arg(listed.size())
                .arg(maintenance::byteCount(back.values.value("TOTALSIZE").toLongLong())));

        TestTree fresh;
        fresh.openAsSuperUser();
        // A reader only this library has, so its safety copy can be told from the set.
        execSql(fresh.db(), "INSERT INTO TSG_READER (ZJNO, READNAME) VALUES ('S1', '留底')");
        const QStringList existing = libraryTables(fresh.db());
        const auto asItWas = dumpTables(fresh.db(), existing);
        QVERIFY(asItWas.value("TSG_READER") != before.value("TSG_READER"));
        WaitBoxWatch ui;
        BackupWindow window(fresh.state(), fresh.db());
        ui.fileAnswer(target.filePath("trback1.tsb"));
        ui.answer(QMessageBox::Yes); // restore?
        ui.answer(QMessageBox::Yes); // replace the tables
        window.SpeedButtonaz->click();
        const QStringList texts = ui.texts();
        QCOMPARE(texts.size(), 3);
        QCOMPARE(texts.first(), QStringLiteral("确实恢复当前选择的备份数据?"));
        // One question, naming the library file and every table it replaces there.
        const QString question = texts.at(1);
        QVERIFY2(
            question.startsWith(QStringLiteral("备份中的下列数据表将覆盖图书馆文件\"%1tsg.sqlite\""
                                               "中的同名数据表：\n图书征订（TSG_TSZD）、")
                                    .arg(fresh.state().DataDir)),
            qPrintable(question));
        QVERIFY(question.endsWith(QStringLiteral("\n\n覆盖这些数据表吗?")));
        for (const QString &table : backedUp)
            QCOMPARE(question.contains(QStringLiteral("（%1）").arg(table)),
                existing.contains(table, Qt::CaseInsensitive));
        QCOMPARE(texts.last(),
            QStringLiteral("恢复数据成功结束！\r请关闭所有模块并立即运行\"系统维护 → 整理数据\"!"));
        QCOMPARE(dumpTables(fresh.db(), backedUp), before);
        QVERIFY(!window.informationMode());
        // The safety copy holds the library as it was before the restore.
        QCOMPARE(dumpTablesOfFile(BackupWindow::safetyCopyFile(fresh.state().DataDir), existing),
            asItWas);
        // It stands alone, also once it was read: no log or index file of the engine beside.
        QCOMPARE(QDir(fresh.state().DataDir).entryList({ "tsg.sqlite.before-restore*" }),
            QStringList { "tsg.sqlite.before-restore" });
        QVERIFY(window.findChild<DataReorganisationWindow *>() != nullptr);
        QCOMPARE(ui.covered, QStringList());
    }

    void refusedSetsLeaveTheLibraryUntouched_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QStringList>("prompts");
        QTest::newRow("truncated slice")
            << "truncate"
            << QStringList { "确实恢复当前选择的备份数据?",
                   "插入#2号盘,请换盘！\r按<确定>继续,<取消>中止安装!!",
                   "不是系统备份#2号盘!请换盘！\r按<确定>继续,<取消>中止安装!!",
                   "恢复数据失败！\n换盘时放弃了恢复" };
        QTest::newRow("name with ../")
            << "path"
            << QStringList { "源文件错误!\n备份清单中的\"../TSG_DZBM.DB\"不是数据表文件名\r"
                             "重新选择数据盘吗？" };
        QTest::newRow("foreign manifest")
            << "foreign"
            << QStringList { "源文件错误!\n备份清单文件 %3/disk1 不能读：压缩数据已损坏\r"
                             "重新选择数据盘吗？" };
        QTest::newRow("no first volume")
            << "nodisk" << QStringList { "不是系统备份#1号盘!\r重新选择数据盘吗？" };
        const QString notReaders
            = QStringLiteral("恢复数据失败！\n备份中的文件\"TSG_READER.DB\"（读者档案库）"
                             "不是该数据表完好的数据，备份已损坏，图书馆数据未作改动。");
        QTest::newRow("table file not a database")
            << "notdb" << QStringList { "确实恢复当前选择的备份数据?", notReaders };
        // A sound database holding a table of that name, but not the table's columns: it
        // would empty the library's table.
        QTest::newRow("table without the table's columns, 3 rows")
            << "shape3" << QStringList { "确实恢复当前选择的备份数据?", notReaders };
        QTest::newRow("table without the table's columns, no row")
            << "shape0" << QStringList { "确实恢复当前选择的备份数据?", notReaders };
        // A page damaged on the disk before the backup: the file opens and reads row by row,
        // only the engine's check of the whole file finds it.
        QTest::newRow("table file with a damaged page")
            << "page" << QStringList { "确实恢复当前选择的备份数据?", notReaders };
        // A pipe where the slice should be would keep the open waiting for ever.
        QTest::newRow("slice a named pipe")
            << "fifo" << QStringList { "不是系统备份#1号盘!\r重新选择数据盘吗？" };
        QTest::newRow("a table named twice")
            << "twice"
            << QStringList { "源文件错误!\n备份清单中的\"TSG_DZBM.DB\"列了两次\r"
                             "重新选择数据盘吗？" };
        QTest::newRow("more declared than the work folder holds")
            << "huge"
            << QStringList { "确实恢复当前选择的备份数据?",
                   "恢复数据失败！\n临时文件夹\"%2\"的空间不足，无法展开备份数据：需要 "
                   "2,147,483,647 字节，只有 10,485,760 字节可用。请在该文件夹所在的磁盘上腾出空间"
                   "后重新恢复。" };
        QTest::newRow("missing second volume")
            << "missing2"
            << QStringList { "确实恢复当前选择的备份数据?",
                   "插入#2号盘,请换盘！\r按<确定>继续,<取消>中止安装!!",
                   "不是系统备份#2号盘!请换盘！\r按<确定>继续,<取消>中止安装!!",
                   "恢复数据失败！\n换盘时放弃了恢复" };
        QTest::newRow("second volume of another set")
            << "other2"
            << QStringList { "确实恢复当前选择的备份数据?",
                   "插入#2号盘,请换盘！\r按<确定>继续,<取消>中止安装!!",
                   "原文件错误请换盘！\r按<确定>继续,<取消>中止安装!!",
                   "恢复数据失败！\n换盘时放弃了恢复" };
        // No to the one question keeps every table the library has.
        QTest::newRow("tables kept")
            << "keep"
            << QStringList { "确实恢复当前选择的备份数据?",
                   "备份中的下列数据表将覆盖图书馆文件\"%1tsg.sqlite\"中的同名数据表：\n"
                   "读者部门库（TSG_DZBM）、读者档案库（TSG_READER）\n\n覆盖这些数据表吗?",
                   "恢复数据成功结束！\r请关闭所有模块并立即运行\"系统维护 → 整理数据\"!" };
        // No keeps the tables the library has and still brings back the one it lacks.
        QTest::newRow("missing table brought back, the others kept")
            << "missing"
            << QStringList { "确实恢复当前选择的备份数据?",
                   "备份中的下列数据表将覆盖图书馆文件\"%1tsg.sqlite\"中的同名数据表：\n"
                   "读者档案库（TSG_READER）\n\n覆盖这些数据表吗?",
                   "恢复数据成功结束！\r请关闭所有模块并立即运行\"系统维护 → 整理数据\"!" };
        QTest::newRow("failure while replacing")
            << "dupkey"
            << QStringList { "确实恢复当前选择的备份数据?",
                   "备份中的下列数据表将覆盖图书馆文件\"%1tsg.sqlite\"中的同名数据表：\n"
                   "读者部门库（TSG_DZBM）、读者档案库（TSG_READER）\n\n覆盖这些数据表吗?",
                   "恢复数据失败！\n键值重复：数据表“TSG_READER”中已有“READNAME”相同的记录。" };
        // The disk fills while the safety copy of the library is written: told in the one
        // box, the copy's file named, and nothing of the library replaced. (A limit on the
        // size of the process's files stands in for the full disk; the engine reports the
        // refused write as a failing disk.)
        QTest::newRow("full disk under the safety copy")
            << "fullsafety"
            << QStringList { "确实恢复当前选择的备份数据?",
                   "备份中的下列数据表将覆盖图书馆文件\"%1tsg.sqlite\"中的同名数据表：\n"
                   "读者部门库（TSG_DZBM）、读者档案库（TSG_READER）\n\n覆盖这些数据表吗?",
                   "恢复数据失败！\n读写数据库文件“%1tsg.sqlite.before-restore.new”时磁盘出错。"
                   "请检查磁盘后再做。" };
    }

    void refusedSetsLeaveTheLibraryUntouched()
    {
        QFETCH(QString, damage);
        QFETCH(QStringList, prompts);
        TestTree tree;
        tree.openAsSuperUser();
        generateSampleLibrary(tree.db(), SampleLibrarySize { 15, 13, 0 });
        if (damage == "dupkey") {
            // The set holds readers of one name; the library's dictionary now wants names
            // unique, so the second table fails after the first was replaced.
            execSql(tree.db(), "UPDATE TSG_READER SET READNAME = '同名'");
            execSql(
                tree.db(), "UPDATE fsysinde SET findex1 = '!READNAME' WHERE ftable = 'TSG_READER'");
        }
        QTemporaryDir work;
        QTemporaryDir set;
        // A set of two tables, written with our writer and then damaged.
        const QList<TableFile> files = writeTableFiles(tsgFile(tree.state().DataDir),
            { { "TSG_DZBM", "读者部门库" }, { "TSG_READER", "读者档案库" } }, work.path());
        BackupManifest m;
        m.CZY = "SYS-x";
        m.BACKUPTIME = "2026-12-14 10:00:00";
        QByteArray data;
        for (const TableFile &f : files) {
            if ((damage == "shape3" || damage == "shape0") && f.table == "TSG_READER") {
                QFile::remove(f.path);
                QSqlDatabase shape = openDatabaseFile("foreign-shape", f.path, true);
                execSql(shape, "PRAGMA journal_mode=DELETE");
                execSql(shape, "CREATE TABLE TSG_READER(x)");
                if (damage == "shape3")
                    execSql(shape, "INSERT INTO TSG_READER VALUES (1), (2), (3)");
                shape = QSqlDatabase();
                closeDatabase("foreign-shape");
            }
            QByteArray bytes = readFile(f.path);
            if (damage == "notdb" && f.table == "TSG_READER")
                bytes.fill('x');
            if (damage == "page" && f.table == "TSG_READER")
                QVERIFY(swapRowIdsOnAPage(bytes));
            m.files << BackupFileEntry { f.table + ".DB", f.description, bytes.size() };
            data += bytes;
        }
        if (damage == "twice")
            m.files << m.files.first();
        m.FILECOUNT = m.files.size();
        m.TOTALSIZE = 0;
        for (const BackupFileEntry &f : std::as_const(m.files))
            m.TOTALSIZE += f.length;
        if (damage == "huge") {
            m.files.last().length += kMaxSetBytes - m.TOTALSIZE;
            m.TOTALSIZE = kMaxSetBytes;
        }
        QByteArray stream = deflateLevel1(data);
        m.COMPSIZE = stream.size();
        if (damage == "path")
            m.files[0].name = "../TSG_DZBM.DB";
        QByteArray manifest = deflateLevel1(m.text());
        if (damage == "foreign")
            manifest = QByteArray("PK\x03\x04 not a manifest at all");
        if (damage == "truncate")
            stream.chop(5);
        if (damage == "missing2" || damage == "other2") {
            writeFile(set.filePath("DISK1"), manifest);
            writeFile(set.filePath("TRBACK1.TSB"), stream.left(stream.size() / 2));
            if (damage == "other2") {
                BackupManifest other = m;
                other.COMPSIZE += 1;
                writeFile(set.filePath("disk2"), deflateLevel1(other.text()));
                writeFile(set.filePath("TRBACK2.TSB"), stream.mid(stream.size() / 2));
            }
        } else if (damage == "fifo") {
            writeFile(set.filePath("disk1"), manifest);
            QCOMPARE(::mkfifo(QFile::encodeName(set.filePath("TRBACK1.TSB")).constData(), 0600), 0);
        } else if (damage != "nodisk") {
            writeFile(set.filePath("disk1"), manifest);
            writeFile(set.filePath("TRBACK1.TSB"), stream);
        } else {
            writeFile(set.filePath("TRBACK1.TSB"), stream);
        }

        QList<QStringList> departments;
        if (damage == "missing") {
            departments = dumpTable(tree.db(), "TSG_DZBM");
            execSql(tree.db(), "DROP TABLE TSG_DZBM");
        }
        const QStringList tables = libraryTables(tree.db());
        const auto before = dumpTables(tree.db(), tables);
        WaitBoxWatch ui;
        BackupWindow window(tree.state(), tree.db());
        if (damage == "huge")
            window.setFreeSpaceProbe([](const QString &) { return qint64(10 * 1024 * 1024); });
        ui.fileAnswer(set.filePath("TRBACK1.TSB"));
        if (prompts.first().startsWith(QStringLiteral("确实")))
            ui.answer(QMessageBox::Yes);
        else
            ui.answer(QMessageBox::No);
        if (damage == "missing2" || damage == "other2" || damage == "truncate") {
            ui.answer(QMessageBox::Ok);
            ui.answer(QMessageBox::Cancel);
        }
        if (damage == "dupkey" || damage == "fullsafety")
            ui.answer(QMessageBox::Yes);
        if (damage == "keep" || damage == "missing")
            ui.answer(QMessageBox::No);
        if (damage == "fullsafety") {
            // No file of this process may grow past half the library: the set's own files
            // are far smaller, the page copy of the library is not.
            checkpointIntoFile(tree.db());
            const rlim_t limit = rlim_t(QFileInfo(tsgFile(tree.state().DataDir)).size() / 2 + 100);
            rlimit old {};
            QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
            const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = old;
            small.rlim_cur = limit;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
            window.SpeedButtonaz->click();
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &old), 0);
            std::signal(SIGXFSZ, oldSignal);
            QVERIFY(!QFileInfo::exists(BackupWindow::safetyCopyFile(tree.state().DataDir)));
        } else {
            window.SpeedButtonaz->click();
        }
        const QStringList texts = ui.texts();
        QStringList expected;
        for (const QString &prompt : prompts)
            expected << QString(prompt)
                            .replace("%1", tree.state().DataDir)
                            .replace("%2", tree.state().TempDir)
                            .replace("%3", set.path());
        QCOMPARE(texts, expected);
        // The change-disk prompt names the buttons its box shows.
        for (const ScriptedInteraction::Prompt &prompt : ui.prompts())
            if (prompt.text.contains(QStringLiteral("请换盘")))
                QCOMPARE(buttonsNamedIn(prompt.text), buttonsShown(prompt.buttons));
        QCOMPARE(ui.covered, QStringList());
        if (damage == "missing") {
            QCOMPARE(dumpTable(tree.db(), "TSG_DZBM"), departments);
            // What came back, and the restore's mark, are all that changed.
            execSql(tree.db(), "DROP TABLE TSG_DZBM");
            QCOMPARE(execSql(tree.db(), "DELETE FROM lectora_meta WHERE name = 'last_restore'")
                         .numRowsAffected(),
                1);
        }
        QCOMPARE(dumpTables(tree.db(), tables), before);
        QCOMPARE(libraryTables(tree.db()), tables);
        QVERIFY(!window.informationMode());
        QCOMPARE(QDir(tree.state().TempDir).entryList({ "S*" }, QDir::Dirs), QStringList());
    }

    // A file the backup or the restore cannot make is the operator's failure, told in
    // Chinese naming the file; the last good safety copy is never the one given up.
    void filesThatCannotBeMadeAreNamed()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QTemporaryDir work;
        QVERIFY(QDir(work.path()).mkpath("snapshot.sqlite/held"));
        const QString snapshot = QDir(work.path()).filePath("snapshot.sqlite");
        try {
            writeTableFiles(
                tsgFile(tree.state().DataDir), { { "TSG_DZBM", "读者部门库" } }, work.path());
            QFAIL("a snapshot that cannot be made must throw");
        } catch (const OperatorError &error) {
            QCOMPARE(error.text(), QStringLiteral("不能建立文件 %1。").arg(snapshot));
        }

        const QString copy = BackupWindow::safetyCopyFile(tree.state().DataDir);
        writeFile(copy, "the last good copy");
        QVERIFY(QDir().mkpath(copy + ".new/held"));
        try {
            keepSafetyCopy(tree.db(), copy);
            QFAIL("a safety copy that cannot be made must throw");
        } catch (const OperatorError &error) {
            QCOMPARE(error.text(), QStringLiteral("不能建立安全副本 %1.new。").arg(copy));
        }
        QCOMPARE(readFile(copy), QByteArray("the last good copy"));
    }

    // A new safety copy takes the old one's name in one step: watched in its folder, the
    // name is never removed, so a run killed at any moment leaves a whole copy, which the
    // engine's own tool reads whole.
    void safetyCopyIsNeverMissing()
    {
        LECTORA_REQUIRE_TOOLS("sqlite3");
        TestTree tree;
        tree.openAsSuperUser();
        const QString copy = BackupWindow::safetyCopyFile(tree.state().DataDir);
        keepSafetyCopy(tree.db(), copy);
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(QFileInfo(copy).absolutePath()),
                    IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)
            >= 0);
        execSql(tree.db(), "CREATE TABLE copy_check (mark TEXT)");
        execSql(tree.db(), "INSERT INTO copy_check VALUES ('SECONDCOPY')");
        keepSafetyCopy(tree.db(), copy);
        QStringList events;
        alignas(struct inotify_event) char buffer[8192];
        for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
            for (char *at = buffer; at < buffer + got;) {
                const auto *event = reinterpret_cast<const struct inotify_event *>(at);
                events << QStringLiteral("%1 %2")
                              .arg(event->mask & IN_DELETE        ? "removed"
                                      : event->mask & IN_MOVED_TO ? "named"
                                                                  : "renamed")
                              .arg(QString::fromUtf8(event->name));
                at += sizeof(struct inotify_event) + event->len;
            }
        const QString name = QFileInfo(copy).fileName();
        QVERIFY2(events.contains(QStringLiteral("named ") + name), qPrintable(events.join('\n')));
        QVERIFY2(
            !events.contains(QStringLiteral("removed ") + name), qPrintable(events.join('\n')));
        QProcess sqlite;
        sqlite.start(outsideTool(QStringLiteral("sqlite3")),
            { copy, "PRAGMA integrity_check; SELECT mark FROM copy_check;" });
        QVERIFY(sqlite.waitForFinished(30000));
        QCOMPARE(sqlite.readAllStandardOutput(), QByteArray("ok\nSECONDCOPY\n"));
    }

    // A temporary folder on a nearly full disk: one message names the folder and the room
    // needed, instead of the engine's words and a bare failure.
    void fullTempFolderIsNamed()
    {
        if (geteuid() != 0)
            LECTORA_SKIP(QStringLiteral("a small file system is mounted only as root"));
        TestTree tree;
        tree.openAsSuperUser();
        generateSampleLibrary(tree.db(), SampleLibrarySize { 300, 40, 10 });
        QTemporaryDir small;
        std::function<void()> unmountDisk;
        if (!mountSmallDisk(small.path(), "64k", unmountDisk))
            LECTORA_SKIP(QStringLiteral("no small file system could be mounted"));
        const auto unmount = qScopeGuard(unmountDisk);
        tree.state().TempDir = small.path() + QLatin1Char('/');
        QTemporaryDir target;
        ScriptedInteraction ui;
        BackupWindow window(tree.state(), tree.db());
        chooseAll(window);
        window.SpeedButtonbf->click();
        const QStringList texts = ui.texts();
        QCOMPARE(texts.size(), 1);
        const QRegularExpression text(
            QStringLiteral("^临时文件夹\"%1/\"的空间不足，无法收集要备份的数据：约需 [0-9,]+ 字节，"
                           "只有 [0-9,]+ 字节可用。请在该文件夹所在的磁盘上腾出空间后重新备份。$")
                .arg(QRegularExpression::escape(small.path())));
        QVERIFY2(text.match(texts.first()).hasMatch(), qPrintable(texts.first()));
        QCOMPARE(ui.prompts().first().icon, MessageIcon::Error);
        QCOMPARE(window.chosenCount(), 0);
        // Nothing of the attempt stays behind in the folder.
        QCOMPARE(
            QDir(small.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void backupRefusals()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QTemporaryDir target;
        ScriptedInteraction ui;
        BackupWindow window(tree.state(), tree.db());
        window.SpeedButtonbf->click();
        QCOMPARE(
            ui.texts().last(), QStringLiteral("未选择文件，按空格键或双击鼠标左键选择要备份文件"));

        // Only tables that do not exist: nothing to back up.
        execSql(tree.db(), "DROP TABLE TSG_QKZD");
        execSql(tree.db(), "DROP TABLE TSG_QKBIND");
        chooseAll(window, { "期刊征订", "期刊装订" });
        QCOMPARE(window.chosenCount(), 2);
        window.SpeedButtonbf->click();
        QCOMPARE(ui.texts().last(), QStringLiteral("没有可备份的文件！"));
        QCOMPARE(window.chosenCount(), 0);

        // A disk with too little room is refused; giving up fails the backup.
        chooseAll(window, { "代码表" });
        window.setFreeSpaceProbe([](const QString &) { return qint64(2100); });
        ui.fileAnswer(target.filePath("TRBACK1.TSB"));
        ui.answer(QMessageBox::No);
        window.SpeedButtonbf->click();
        const QStringList texts = ui.texts();
        QVERIFY(texts.at(texts.size() - 2)
                    .endsWith(
                        QStringLiteral("盘空间\"2100\"小于\"1050624\"字节!\r重新选择目标盘吗？")));
        QCOMPARE(texts.last(), QStringLiteral("备份失败！"));
        QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList());

        // A folder typed into the dialog that does not exist is named as such, not
        // measured; the operator chooses again.
        window.setFreeSpaceProbe(diskFreeProbe());
        chooseAll(window, { "代码表" });
        ui.fileAnswer(target.filePath("无此文件夹/TRBACK1.TSB"));
        ui.answer(QMessageBox::Yes);
        ui.fileAnswer(target.filePath("TRBACK1.TSB"));
        window.SpeedButtonbf->click();
        QCOMPARE(ui.texts().mid(texts.size()),
            QStringList { QStringLiteral("目标文件夹\"%1\"不存在!\r重新选择目标盘吗？")
                              .arg(target.filePath("无此文件夹")) });
        QCOMPARE(QDir(target.path()).entryList(QDir::Files, QDir::Name),
            QStringList({ "TRBACK1.TSB", "disk1" }));

        // A volume that cannot be written is one box: the window's words, then why.
        QTemporaryDir blocked;
        QVERIFY(QDir(blocked.path()).mkdir("TRBACK1.TSB")); // a folder where the volume goes
        chooseAll(window, { "代码表" });
        ui.fileAnswer(blocked.filePath("TRBACK1.TSB"));
        const qsizetype toldBefore = ui.texts().size();
        window.SpeedButtonbf->click();
        const QStringList told = ui.texts().mid(toldBefore);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral("备份失败！\n"))
                && told.first().contains(blocked.filePath("TRBACK1.TSB")),
            qPrintable(told.first()));
        QCOMPARE(ui.prompts().last().icon, MessageIcon::Error);

        // In information mode nothing is backed up.
        writeFile(target.filePath("x"), "");
        ui.fileAnswer(QString());
        window.SpeedButtonxx->click();
        QVERIFY(!window.informationMode());
        QVERIFY(!window.SpeedButtonxx->isChecked());
    }

    // Restored and reorganised tables get their indexes after their rows: the library
    // must come out with the same indexes, and the counter's and the searches' statements
    // with the same plans, as a library made new.
    void rebuiltTablesKeepTheIndexesAndPlansOfANewLibrary_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("restore of every table") << true;
        QTest::newRow("reorganisation") << false;
    }
    void rebuiltTablesKeepTheIndexesAndPlansOfANewLibrary()
    {
        QFETCH(bool, restore);
        TestTree tree;
        tree.openAsSuperUser();
        generateSampleLibrary(tree.db(), SampleLibrarySize { 40, 11, 6 });
        const QString open = openLoanSql();
        const QStringList statements {
            "SELECT * FROM TSG_TSLT WHERE TXMBH = ? COLLATE NOCASE AND " + open,
            "SELECT COUNT(ZJNO) FROM TSG_TSLT WHERE ZJNO = ? AND " + open,
            "SELECT * FROM TSG_TSLT WHERE ZJNO = ? AND TSFLH = ? AND " + open,
            "SELECT * FROM TSG_TSLT WHERE LTSJH = ?",
            "SELECT * FROM TSG_TXM WHERE TXMBH = ? COLLATE NOCASE",
            "SELECT * FROM TSG_TXM WHERE SJHRK = ? ORDER BY rowid",
            "SELECT * FROM TSG_READER WHERE ZJNO = ?",
            "SELECT * FROM TSG_TSGC WHERE SJHRK = ?",
            "SELECT * FROM TSG_TSGC WHERE ISBN = ? ORDER BY FLH",
        };
        auto schema = [&] {
            QStringList lines = stringColumn(tree.db(),
                "SELECT type || ' ' || name || ' ON ' || tbl_name || ': ' || IFNULL(sql, '') "
                "FROM sqlite_master WHERE type = 'index' ORDER BY name");
            for (const QString &sql : statements) {
                QSqlQuery plan = execSql(tree.db(), "EXPLAIN QUERY PLAN " + sql,
                    QVariantList(sql.count('?'), QStringLiteral("1")));
                while (plan.next())
                    lines << sql + " -> " + plan.value("detail").toString();
            }
            return lines;
        };
        const QStringList fresh = schema();
        QVERIFY(fresh.filter("TSG_TSLT_OpenByBarcode").size() > 1);
        const QList<BackupTable> tables = backupTables(tree.db());
        QStringList names;
        for (const BackupTable &table : tables)
            names << table.table;
        const auto before = dumpTables(tree.db(), names);

        if (restore) {
            QTemporaryDir work;
            const QString library = tsgFile(tree.state().DataDir);
            const QList<TableFile> files = writeTableFiles(library, tables, work.path());
            QVERIFY(files.size() > 20);
            // The wait box is told of every table in turn, as the files come.
            QStringList steps, expected;
            restoreTableFiles(library, files, work.filePath("staging.sqlite"),
                work.filePath("safety.sqlite"), [&steps](const RestoreStep &step) {
                    steps << QStringLiteral("%1/%2 %3 %4")
                                 .arg(step.table)
                                 .arg(step.tables)
                                 .arg(step.description)
                                 .arg(step.rows);
                });
            for (int i = 0; i < files.size(); ++i)
                expected << QStringLiteral("%1/%2 %3 -1")
                                .arg(i + 1)
                                .arg(files.size())
                                .arg(files.at(i).description);
            QCOMPARE(steps, expected);
            QVERIFY(!QFile::exists(work.filePath("staging.sqlite")));
        } else {
            DataReorganisation reorganisation(tree.db());
            QVERIFY(reorganisation.run());
        }
        QCOMPARE(schema(), fresh);
        QCOMPARE(dumpTables(tree.db(), names), before);
    }

    // A large table tells its rows as they go in, not only at its start: the counts grow,
    // never pass the table's rows and end at them; also for a file of an older set, which
    // lacks a column and is copied column by column.
    void restoreTellsTheRowsCopiedWhileItRuns_data()
    {
        QTest::addColumn<bool>("olderSet");
        QTest::newRow("same columns") << false;
        QTest::newRow("a column fewer") << true;
    }
    void restoreTellsTheRowsCopiedWhileItRuns()
    {
        QFETCH(bool, olderSet);
        TestTree tree;
        tree.openAsSuperUser();
        execSql(tree.db(),
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "INSERT INTO TSG_TSLT (LTSJH, ZJNO, TXMBH, HSBJ) "
            "SELECT 'L' || i, 'R' || (i % 97), 'B' || i, i % 2 FROM n");
        const qint64 rows = scalar(tree.db(), "SELECT COUNT(*) FROM TSG_TSLT").toLongLong();
        QList<BackupTable> tables;
        for (const BackupTable &table : backupTables(tree.db()))
            if (table.table == QLatin1String("TSG_TSLT"))
                tables << table;
        QCOMPARE(tables.size(), 1);
        QTemporaryDir work;
        const QString library = tsgFile(tree.state().DataDir);
        const QList<TableFile> files = writeTableFiles(library, tables, work.path());
        if (olderSet) {
            QSqlDatabase file = openDatabaseFile("older-set", files.first().path, false);
            execSql(file, "ALTER TABLE TSG_TSLT DROP COLUMN FKJE");
            file = QSqlDatabase();
            closeDatabase("older-set");
        }
        QList<RestoreStep> steps;
        restoreTableFiles(
            library, files, work.filePath("staging.sqlite"), work.filePath("safety.sqlite"),
            [&steps](const RestoreStep &step) { steps << step; }, 0);
        QVERIFY(steps.size() >= 3);
        QCOMPARE(steps.first().rows, rows);
        QCOMPARE(steps.first().copied, qint64(-1));
        bool between = false;
        for (int i = 1; i < steps.size(); ++i) {
            QCOMPARE(steps.at(i).rows, rows);
            QVERIFY(steps.at(i).copied >= steps.at(i - 1).copied);
            QVERIFY(steps.at(i).copied <= rows);
            between = between || (steps.at(i).copied > 0 && steps.at(i).copied < rows);
        }
        QVERIFY(between);
        QCOMPARE(steps.last().copied, rows);
        QCOMPARE(scalar(tree.db(), "SELECT COUNT(*) FROM TSG_TSLT").toLongLong(), rows);
    }

    // A setting made for the length of a restore or rebuild comes back as it was, also
    // when the work fails; FAST, which the engine reads back as 2, comes back as FAST.
    void engineSettingsComeBack_data()
    {
        QTest::addColumn<QString>("pragma");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("during");
        QTest::newRow("secure_delete FAST") << "main.secure_delete"
                                            << "FAST"
                                            << "OFF";
        QTest::newRow("secure_delete ON") << "main.secure_delete"
                                          << "1"
                                          << "FAST";
        QTest::newRow("cache_size") << "main.cache_size"
                                    << "-4000"
                                    << "-262144";
        QTest::newRow("threads") << "threads"
                                 << "0"
                                 << "2";
    }
    void engineSettingsComeBack()
    {
        QFETCH(QString, pragma);
        QFETCH(QString, before);
        QFETCH(QString, during);
        TestTree tree;
        tree.openAsSuperUser();
        execSql(tree.db(), "PRAGMA " + pragma + " = " + before);
        const QString stored = scalar(tree.db(), "PRAGMA " + pragma).toString();
        try {
            const EngineSettingForAWhile guard(tree.db(), pragma, during);
            QVERIFY(scalar(tree.db(), "PRAGMA " + pragma).toString() != stored);
            throw DbError(EngineError::General, QStringLiteral("the work failed"));
        } catch (const DbError &) { }
        QCOMPARE(scalar(tree.db(), "PRAGMA " + pragma).toString(), stored);
    }

    // A bulk load runs without journal and sync and with a large cache; the connection has
    // its own modes back when the load is done, and also when it failed half way.
    void bulkLoadPutsTheEngineBack()
    {
        // A connection of its own: the journal is switched off only where no other
        // connection holds the file.
        QTemporaryDir dir;
        QSqlDatabase db = openDatabaseFile(
            QStringLiteral("bulk"), dir.filePath(QStringLiteral("bulk.sqlite")), true);
        execSql(db, QStringLiteral("CREATE TABLE t (v INTEGER)"));
        execSql(db, QStringLiteral("CREATE INDEX t_v ON t (v)"));
        auto modes = [&] {
            return QStringList { scalar(db, QStringLiteral("PRAGMA journal_mode")).toString(),
                scalar(db, QStringLiteral("PRAGMA synchronous")).toString(),
                scalar(db, QStringLiteral("PRAGMA cache_size")).toString() };
        };
        const QStringList before = modes();
        QCOMPARE(before.at(0), QStringLiteral("wal"));
        try {
            BulkLoad load(db, { QStringLiteral("t") });
            QCOMPARE(modes(), QStringList({ "off", "0", "-262144" }));
            throw DbError(EngineError::General, QStringLiteral("the load failed"));
        } catch (const DbError &) { }
        QCOMPARE(modes(), before);
        {
            BulkLoad load(db, { QStringLiteral("t") });
            execSql(db, QStringLiteral("INSERT INTO t VALUES (1)"));
            load.row();
            load.finish();
            QCOMPARE(modes(), before);
        }
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 1);
        db = QSqlDatabase();
        closeDatabase(QStringLiteral("bulk"));
    }
};

int main(int argc, char *argv[])
{
    const auto application = makeProgramApplication(argc, argv);
    TestBackup test;
    return runTests(&test, argc, argv);
}
#include "tst_backup.moc"
