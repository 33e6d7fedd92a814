#include "full_disk.h"
#include "maintenance/backup_set.h"
#include "maintenance/data_exchange.h"
#include "operator_text.h"
#include "test_tree.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <optional>

using namespace lectora;
using namespace lectora::test;

namespace {

// A folder that fails as `cause` says: a full or read-only disk over it, or no folder at
// all. Not ready where a disk cannot be mounted (as any account but root).
struct FailingFolder
{
    explicit FailingFolder(const QString &cause)
    {
        QVERIFY(QDir().mkpath(path));
        if (cause == QLatin1String("missing folder")) {
            ready = QDir(path).removeRecursively();
            return;
        }
        if (!mountSmallDisk(path, "8m", undo))
            return;
        ready = (cause == QLatin1String("full disk") ? fillDisk(path) : makeDiskReadOnly(path))
            == FullDisk::Ready;
    }
    ~FailingFolder()
    {
        if (undo)
            undo();
    }
    FailingFolder(const FailingFolder &) = delete;
    FailingFolder &operator=(const FailingFolder &) = delete;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("盘"));
    std::function<void()> undo;
    bool ready = false;
};

// The ways a folder written to fails, and the reason each is told by.
void diskCauses()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << "full disk"
                               << "磁盘已满";
    QTest::newRow("read-only disk") << "read-only disk"
                                    << "它所在的磁盘是只读的";
    QTest::newRow("missing folder") << "missing folder"
                                    << "它所在的文件夹不存在";
}

} // namespace

class TestFailureReasons : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void backupThatCannotBeWrittenSaysWhy_data();
    void backupThatCannotBeWrittenSaysWhy();
    void backupSourceThatCannotBeReadSaysWhy();
    void exportThatCannotBeWrittenLogsWhy_data();
    void exportThatCannotBeWrittenLogsWhy();
};

// The system's own texts here are English: the reasons must not be taken from them.
void TestFailureReasons::initTestCase()
{
    QVERIFY(systemTextsAreEnglish());
}

void TestFailureReasons::backupThatCannotBeWrittenSaysWhy_data()
{
    diskCauses();
}

// A volume that cannot be written names the set's file the operator chose and sees (never
// a name it has while it is written) and the reason, in Chinese: the slice written by the
// backup, and its manifest.
void TestFailureReasons::backupThatCannotBeWrittenSaysWhy()
{
    QFETCH(QString, cause);
    QFETCH(QString, reason);
    QTemporaryDir source;
    const QString stream = source.filePath(QStringLiteral("stream"));
    QFile made(stream);
    QVERIFY(made.open(QIODevice::WriteOnly));
    QVERIFY(made.write(QByteArray(1 << 16, 'x')) == 1 << 16);
    made.close();
    const FailingFolder folder(cause);
    if (!folder.ready)
        LECTORA_SKIP(QStringLiteral("a disk can be mounted only as root"));
    const auto told = [](const std::function<void()> &write) {
        try {
            write();
        } catch (const maintenance::BackupError &error) {
            return error.text();
        }
        return QString();
    };
    const QString slice = folder.path + QStringLiteral("/TRBACK1.TSB");
    const QString manifest = folder.path + QStringLiteral("/disk1");
    QCOMPARE(told([&] {
        maintenance::writeVolumes(folder.path, QByteArray(64, 'm'), stream, 1 << 16, true, {});
    }),
        QStringLiteral("文件“%1”写不进去，%2。").arg(slice, reason));
    const QString text
        = told([&] { maintenance::writeFileSynced(manifest, QByteArray(1 << 16, 'x')); });
    QCOMPARE(text, QStringLiteral("文件“%1”写不进去，%2。").arg(manifest, reason));
    QCOMPARE(englishIn(text, { manifest }), QString());
    QVERIFY(!QFile::exists(manifest));
    QVERIFY(!QFile::exists(slice));
}

// A library file the account may not read is named with the reason, in Chinese.
void TestFailureReasons::backupSourceThatCannotBeReadSaysWhy()
{
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
            | QFile::WriteOther));
    const QString source = dir.filePath(QStringLiteral("tsg.sqlite"));
    QFile made(source);
    QVERIFY(made.open(QIODevice::WriteOnly));
    made.write("SQLite format 3");
    made.close();
    QVERIFY(QFile::setPermissions(source, {}));
    QString told;
    {
        // The superuser reads any file: the backup runs as an account of no rights.
        const AsAnotherUser other;
        try {
            maintenance::compressFiles({ source }, dir.filePath(QStringLiteral("stream")));
        } catch (const maintenance::BackupError &error) {
            told = error.text();
        }
    }
    QCOMPARE(told, QStringLiteral("文件“%1”读不出来，本账户无权读它。").arg(source));
    QCOMPARE(englishIn(told, { source }), QString());
}

void TestFailureReasons::exportThatCannotBeWrittenLogsWhy_data()
{
    diskCauses();
}

// Each table whose text file cannot be written is logged with its file and the reason.
void TestFailureReasons::exportThatCannotBeWrittenLogsWhy()
{
    QFETCH(QString, cause);
    QFETCH(QString, reason);
    TestTree tree;
    tree.openAsSuperUser();
    const FailingFolder folder(cause);
    if (!folder.ready)
        LECTORA_SKIP(QStringLiteral("a disk can be mounted only as root"));
    maintenance::DataExchange exchange(tree.db());
    exchange.exportText(folder.path);
    const QStringList failed = exchange.log().filter(QStringLiteral("--------Error"));
    QVERIFY(!failed.isEmpty());
    const QRegularExpression told(
        QStringLiteral("^.+--------Error: 文件“(%1/[^”/]+\\.txt)”写不进去，%2。$")
            .arg(QRegularExpression::escape(folder.path), reason));
    for (const QString &line : failed) {
        const QRegularExpressionMatch match = told.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        // The table's caption (IC卡…) and the log's own word stand before the reason.
        const QString reasonPart = line.mid(line.indexOf(QStringLiteral("--------")));
        QCOMPARE(englishIn(reasonPart, { match.captured(1), QStringLiteral("Error") }), QString());
    }
}

QTEST_MAIN(TestFailureReasons)
#include "tst_failure_reasons.moc"
