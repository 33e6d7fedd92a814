#include "file_bytes.h"
#include "platform/ini_file.h"
#include "platform/operator_error.h"
#include "platform/table_password.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#include <unistd.h>

using namespace lectora;
using namespace lectora::test;

namespace {

// The text of the failure `save` throws; empty when it throws none.
template <typename Save> QString saveFailure(Save &&save)
{
    try {
        save();
    } catch (const OperatorError &error) {
        return error.text();
    }
    return {};
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void missingFileGivesDefaults();
    void namesAreCaseBlind();
    void values_data();
    void values();
    void writeIsSeenByAnotherObject();
    void gbkFileIsRead();
    void eachLineIsReadInItsOwnEncoding();
    void fileSaysHowItsLinesRead_data();
    void fileSaysHowItsLinesRead();
    void strayLineKeepsItsBytes_data();
    void strayLineKeepsItsBytes();
    void writeKeepsCommentsAndOrder();
    void readProblemSaysWhy_data();
    void readProblemSaysWhy();
    void failedSaveSaysWhy_data();
    void failedSaveSaysWhy();
    void fullDiskKeepsTheOldFile();

private:
    QTemporaryDir m_dir;
    QString m_file;
};

void TestIniFile::init()
{
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("tsgcshcs.ini"));
    QFile::remove(m_file);
}

void TestIniFile::missingFileGivesDefaults()
{
    const IniFile ini(m_file);
    QCOMPARE(ini.readString("tsgcs", "TSGMC", "x"), QString("x"));
    QCOMPARE(ini.readInteger("tsgcs", "TXMLEN", 15), 15);
    QCOMPARE(ini.readBool("TSG_CSCS", "TOOLBAR", true), true);
    QCOMPARE(ini.readBool("TSG_CSCS", "SAMPBZ", false), false);
    QVERIFY(!ini.sectionExists("tsgcs"));
    QVERIFY(!QFile::exists(m_file)); // reading creates nothing
}

void TestIniFile::namesAreCaseBlind()
{
    IniFile ini(m_file);
    ini.writeString("TSGCS", "TSGMC", QStringLiteral("市图书馆"));
    QCOMPARE(ini.readString("tsgcs", "tsgmc"), QStringLiteral("市图书馆"));
    // A second write in other case replaces the value rather than adding a key.
    ini.writeString("TsgCs", "TsgMc", QStringLiteral("县图书馆"));
    QCOMPARE(readFile(m_file).count('='), 1);
    QCOMPARE(ini.readString("TSGCS", "TSGMC"), QStringLiteral("县图书馆"));
}

void TestIniFile::values_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("integer"); // read with default 15
    QTest::addColumn<bool>("boolean"); // read with default true

    QTest::newRow("decimal") << QByteArray("K=20") << "20" << 20 << true;
    QTest::newRow("zero") << QByteArray("K=0") << "0" << 0 << false;
    QTest::newRow("not a number") << QByteArray("K=abc") << "abc" << 15 << true;
    QTest::newRow("trailing junk") << QByteArray("K=12abc") << "12abc" << 15 << true;
    QTest::newRow("hex") << QByteArray("K=0x1F") << "0x1F" << 31 << true;
    QTest::newRow("hex upper") << QByteArray("K=0X1f") << "0X1f" << 31 << true;
    QTest::newRow("negative") << QByteArray("K=-5") << "-5" << -5 << true;
    QTest::newRow("too large") << QByteArray("K=99999999999") << "99999999999" << 15 << true;
    QTest::newRow("empty value") << QByteArray("K=") << "" << 15 << true;
    QTest::newRow("blanks around") << QByteArray("  K  =  12  ") << "12" << 12 << true;
    QTest::newRow("quoted") << QByteArray("K=\"a b \"") << "a b " << 15 << true;
    QTest::newRow("comment is no key") << QByteArray(";K=1") << "<none>" << 15 << true;
}

void TestIniFile::values()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, text);
    QFETCH(int, integer);
    QFETCH(bool, boolean);
    writeFile(m_file, "[S]\r\n" + line + "\r\n");
    const IniFile ini(m_file);
    QCOMPARE(ini.readString("s", "k", "<none>"), text);
    QCOMPARE(ini.readInteger("s", "k", 15), integer);
    QCOMPARE(ini.readBool("s", "k", true), boolean);
}

void TestIniFile::writeIsSeenByAnotherObject()
{
    IniFile a(m_file);
    const IniFile b(m_file);
    a.writeInteger("tsgcs", "TXMLEN", 12);
    QCOMPARE(b.readInteger("TSGCS", "txmlen", 15), 12);
    IniFile(m_file).writeBool("TSG_CSCS", "SAMPBZ", true);
    QCOMPARE(a.readBool("tsg_cscs", "sampbz", false), true);
    QCOMPARE(readFile(m_file), QByteArray("[tsgcs]\nTXMLEN=12\n\n[TSG_CSCS]\nSAMPBZ=1\n"));
}

// A settings file brought over from an older installation is GBK text and stays so:
// saving a section writes its lines in GBK, and every other line keeps its bytes.
void TestIniFile::gbkFileIsRead()
{
    QStringEncoder gbk("GBK");
    // 农业医学院 alone would read as UTF-8 too; the comment tells the file is GBK.
    const QByteArray bytes = gbk.encode(
        QStringLiteral("; 旧版本的设置\r\n[tsgcs]\r\nTSGMC=农业医学院\r\n\r\n[formtsgtmgl]\r\n"
                       "TXMBZ=2\r\n"));
    writeFile(m_file, bytes);
    IniFile ini(m_file);
    QCOMPARE(ini.readString("tsgcs", "TSGMC"), QStringLiteral("农业医学院"));

    ini.writeString("tsgcs", "LXDH", QStringLiteral("电话"));
    ini.writeInteger("formtsgtmgl", "TXMBZ", 3);
    ini.writeString("formtsgtmgl", "TXMDYBM", QStringLiteral("1"));
    ini.writeString("TSG_CSCS", "TOOLBAR", QStringLiteral("1"));
    QCOMPARE(readFile(m_file),
        QByteArray(gbk.encode(
            QStringLiteral("; 旧版本的设置\r\n[tsgcs]\r\nTSGMC=农业医学院\r\nLXDH=电话\r\n\r\n"
                           "[formtsgtmgl]\r\nTXMBZ=3\r\nTXMDYBM=1\r\n\r\n[TSG_CSCS]\r\n"
                           "TOOLBAR=1\r\n"))));
    QCOMPARE(ini.readString("tsgcs", "TSGMC"), QStringLiteral("农业医学院"));
    QCOMPARE(ini.readString("tsgcs", "LXDH"), QStringLiteral("电话"));

    // A character GBK does not hold is written in GB18030 and read back as it was.
    ini.writeString("tsgcs", "TXDZ", QStringLiteral("𠀀村"));
    QCOMPARE(ini.readString("tsgcs", "TXDZ"), QStringLiteral("𠀀村"));
    QVERIFY(!readFile(m_file).contains(QStringLiteral("村").toUtf8()));
}

void TestIniFile::eachLineIsReadInItsOwnEncoding()
{
    // A UTF-8 file with one value typed in a GBK editor: one stray non-UTF-8 line must
    // not turn every other Chinese value into GBK mojibake, now or after the next write.
    QStringEncoder gbk("GBK");
    const QByteArray bytes = QStringLiteral("[tsgcs]\r\nTSGMC=示范图书馆\r\n").toUtf8()
        + gbk.encode(QStringLiteral("TXDZ=北京市海淀区\r\n"))
        + QStringLiteral("LXDH=电话６２\r\n").toUtf8();
    writeFile(m_file, bytes);
    IniFile ini(m_file);
    QCOMPARE(ini.readString("tsgcs", "TSGMC"), QStringLiteral("示范图书馆"));
    QCOMPARE(ini.readString("tsgcs", "TXDZ"), QStringLiteral("北京市海淀区"));
    QCOMPARE(ini.readString("tsgcs", "LXDH"), QStringLiteral("电话６２"));

    // The write changes no line it does not touch, the GBK one included.
    ini.writeString("tsgcs", "YZBM", QStringLiteral("100080"));
    QCOMPARE(readFile(m_file), bytes + "YZBM=100080\r\n");
    QCOMPARE(ini.readString("tsgcs", "TXDZ"), QStringLiteral("北京市海淀区"));
}

// A line both GBK and UTF-8 can read is read as the file says it is written: UTF-8 when
// it holds a character UTF-8 writes in three bytes or begins with the mark the program
// writes, GBK when a line reads only as GBK, and otherwise GBK with one warning. What the
// program writes reads back exactly.
void TestIniFile::fileSaysHowItsLinesRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name"); // TSGMC as read
    QTest::addColumn<QString>("warning"); // "%1" the file; empty: none
    QTest::addColumn<bool>("mark"); // the file begins with the mark after a write
    QStringEncoder gbk("GBK");
    // 农业医学院 in GBK is c5a9 d2b5 d2bd d1a7 d4ba: five two-byte UTF-8 sequences too.
    const QByteArray name = gbk.encode(QStringLiteral("农业医学院"));
    // Read as UTF-8 it would be "ũҵҽѧԺ", a Latin letter among Cyrillic ones: no text.
    QTest::newRow("GBK line whose UTF-8 reading is no text")
        << "[tsgcs]\r\nTSGMC=" + name + "\r\n"
        << QStringLiteral("农业医学院") << QString() << false;
    // Read as UTF-8 it would be "ҽѧ", two Cyrillic letters: the settings are read as GBK,
    // with a warning.
    const QByteArray medicine = gbk.encode(QStringLiteral("医学"));
    QTest::newRow("GBK line that is also UTF-8")
        << "[tsgcs]\r\nTSGMC=" + medicine + "\r\n"
        << QStringLiteral("医学")
        << QStringLiteral(
               "设置文件 %1 第 2 行既可读作 GBK 也可读作 UTF-8，已按 GBK 读作“TSGMC=医学”")
        << false;
    QTest::newRow("beside a line only GBK reads")
        << "[tsgcs]\r\nTSGMC=" + name + "\r\n" + gbk.encode(QStringLiteral("TXDZ=北京市海淀区\r\n"))
        << QStringLiteral("农业医学院") << QString() << false;
    QTest::newRow("UTF-8 é and ü beside Chinese")
        << QStringLiteral("[tsgcs]\nTSGMC=Bibliothèque Jürgen\nTXDZ=海淀区\n").toUtf8()
        << QStringLiteral("Bibliothèque Jürgen") << QString() << false;
    QTest::newRow("UTF-8 é after the mark")
        << "\xEF\xBB\xBF" + QStringLiteral("[tsgcs]\nTSGMC=Renée\n").toUtf8()
        << QStringLiteral("Renée") << QString() << true;
    QTest::newRow("UTF-8 é with nothing to tell")
        << QStringLiteral("[tsgcs]\nTSGMC=Renée\n").toUtf8() << QStringLiteral("Ren茅e")
        << QStringLiteral(
               "设置文件 %1 第 2 行既可读作 GBK 也可读作 UTF-8，已按 GBK 读作“TSGMC=Ren茅e”")
        << false;
    QTest::newRow("ASCII") << QByteArray("[tsgcs]\nTSGMC=Library\n") << QStringLiteral("Library")
                           << QString() << true;
}

void TestIniFile::fileSaysHowItsLinesRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, warning);
    QFETCH(bool, mark);
    writeFile(m_file, bytes);
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning.arg(m_file)));
    // Told once, however often the file is read.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("设置文件")));
    IniFile ini(m_file);
    QCOMPARE(ini.readString("tsgcs", "TSGMC"), name);
    QCOMPARE(ini.readString("TSGCS", "tsgmc"), name);

    // Written back in the encoding it was read in; a UTF-8 file of only two-byte characters
    // gets the mark.
    ini.writeString("tsgcs", "LXDH", QStringLiteral("Jürgen"));
    QCOMPARE(readFile(m_file).startsWith("\xEF\xBB\xBF"), mark);
    QCOMPARE(ini.readString("tsgcs", "TSGMC"), name);
    QCOMPARE(ini.readString("tsgcs", "LXDH"), QStringLiteral("Jürgen"));
}

// A line that is neither GBK nor UTF-8 is never guessed at: a value on it reads as the
// default, and it keeps its bytes when the file is written, twice over; every other line
// keeps its bytes too, and the settings written read back.
void TestIniFile::strayLineKeepsItsBytes_data()
{
    QTest::addColumn<QByteArray>("stray"); // the line
    QTest::addColumn<bool>("gbk"); // the other lines are GBK, not UTF-8
    QTest::addColumn<bool>("value"); // the stray line holds the value of TSGMC
    QStringEncoder gbk("GBK");
    const QByteArray name = gbk.encode(QStringLiteral("中山图书馆"));
    QTest::newRow("cut inside a GBK character")
        << "TSGMC=" + name.left(name.size() - 1) << false << true;
    QTest::newRow("a lead byte with nothing after it")
        << QByteArray("TSGMC=abc\x81") << false << true;
    QTest::newRow("bytes that start no character")
        << QByteArray("TSGMC=\xFF\xFE\x80") << false << true;
    QTest::newRow("a stray byte in a comment of a GBK file")
        << "; " + gbk.encode(QStringLiteral("旧设置")) + "\xFF" << true << false;
    QTest::newRow("a stray byte in a comment of a UTF-8 file")
        << "; " + QStringLiteral("旧设置").toUtf8() + "\x80" << false << false;
}

void TestIniFile::strayLineKeepsItsBytes()
{
    QFETCH(QByteArray, stray);
    QFETCH(bool, gbk);
    QFETCH(bool, value);
    QStringEncoder encoder("GBK");
    const auto encoded
        = [&](const QString &text) { return gbk ? encoder.encode(text) : text.toUtf8(); };
    const QList<QByteArray> lines { "[tsgcs]", stray, "TXDZ=" + encoded(QStringLiteral("海淀区")),
        "LXDH=" + encoded(QStringLiteral("电话")), "", "[formtsgtmgl]", "TXMBZ=2" };
    writeFile(m_file, lines.join("\r\n") + "\r\n");
    IniFile ini(m_file);
    if (value) {
        QTest::ignoreMessage(QtWarningMsg,
            qPrintable(QStringLiteral("设置文件 %1 第 2 行既不是 UTF-8 也不是 GBK 文字，其值未读。")
                           .arg(m_file)));
        QCOMPARE(ini.readString("tsgcs", "TSGMC", "def"), QString("def"));
    }
    QCOMPARE(ini.readString("tsgcs", "TXDZ"), QStringLiteral("海淀区"));
    QCOMPARE(ini.readProblem(),
        QStringLiteral("设置文件“%1”的第 2 行既不是 GBK 也不是 UTF-8 文字，这一行的设置读不出来。")
            .arg(m_file));

    ini.writeString("tsgcs", "YZBM", QStringLiteral("100080"));
    ini.writeInteger("formtsgtmgl", "TXMBZ", 3);
    QList<QByteArray> saved = lines;
    saved.insert(4, "YZBM=100080");
    saved.last() = "TXMBZ=3";
    QCOMPARE(readFile(m_file), saved.join("\r\n") + "\r\n");
    QCOMPARE(ini.readString("tsgcs", "YZBM"), QStringLiteral("100080"));
    QCOMPARE(ini.readInteger("formtsgtmgl", "TXMBZ", 0), 3);
    QCOMPARE(ini.readString("tsgcs", "LXDH"), QStringLiteral("电话"));
}

void TestIniFile::writeKeepsCommentsAndOrder()
{
    writeFile(m_file,
        "; settings\n"
        "[A]\n"
        "x = 1\n"
        "; about y\n"
        "y=2\n"
        "\n"
        "[B]\n"
        "z=3\n");
    IniFile ini(m_file);
    ini.writeString("a", "X", "10");
    ini.writeString("a", "w", "line1\nline2"); // a line break cannot split the line
    ini.writeString("C", "v", "4");
    QCOMPARE(readFile(m_file),
        QByteArray("; settings\n"
                   "[A]\n"
                   "x=10\n"
                   "; about y\n"
                   "y=2\n"
                   "w=line1 line2\n"
                   "\n"
                   "[B]\n"
                   "z=3\n"
                   "\n"
                   "[C]\n"
                   "v=4\n"));
    ini.eraseSection("a");
    QVERIFY(!ini.sectionExists("A"));
    QVERIFY(ini.sectionExists("B") && ini.sectionExists("C"));
    QCOMPARE(readFile(m_file).left(11), QByteArray("; settings\n"));
}

// A file that is there but cannot be read whole says why, naming the file and, for a line
// that is not text, its number; a file read whole, or none at all, has nothing to say.
void TestIniFile::readProblemSaysWhy_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("told"); // "%1" the file
    const QByteArray good("[tsgcs]\nTXMLEN=12\n");
    QTest::newRow("sound") << "" << good << "";
    QTest::newRow("missing") << "missing" << QByteArray() << "";
    QTest::newRow("mode 000") << "mode 000" << good << "设置文件“%1”读不出来：本账户无权读它。";
    QTest::newRow("a folder in its place")
        << "folder" << QByteArray() << "设置文件“%1”读不出来：这个名字是一个文件夹，不是文件。";
    QTest::newRow("binary garbage")
        << "" << QByteArray("[tsgcs]\nTXMLEN=12\n\x00\x01\x02\xFF\xFE\nSAMPBZ=1\n", 33)
        << "设置文件“%1”的第 3 行含有二进制数据，不是设置文字，这一行的设置读不出来。";
    QTest::newRow("a line neither GBK nor UTF-8")
        << "" << QByteArray("[tsgcs]\nTSGMC=\xFF\xFE\x80\nTXMLEN=12\n")
        << "设置文件“%1”的第 2 行既不是 GBK 也不是 UTF-8 文字，这一行的设置读不出来。";
}

void TestIniFile::readProblemSaysWhy()
{
    QFETCH(QString, cause);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, told);
    if (cause == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(m_file));
    else if (cause != QLatin1String("missing"))
        writeFile(m_file, bytes);
    const auto removeFolder = qScopeGuard([&] { QDir(m_file).removeRecursively(); });
    std::optional<AsAnotherUser> other;
    if (cause == QLatin1String("mode 000")) {
        QVERIFY(QFile::setPermissions(m_file, {}));
        // The superuser reads any file whatever its mode: read as an account of no rights.
        other.emplace();
    }
    QCOMPARE(IniFile(m_file).readProblem(), told.isEmpty() ? QString() : told.arg(m_file));
}

// A save that fails throws the reason, naming the file, and the file keeps every byte.
void TestIniFile::failedSaveSaysWhy_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << "folder missing"
                                    << "它所在的文件夹不存在";
    QTest::newRow("a folder in its place") << "folder"
                                           << "这个名字是一个文件夹，不是文件";
    QTest::newRow("read-only file") << "read-only"
                                    << "文件是只读的";
    QTest::newRow("immutable file") << "immutable"
                                    << "文件是只读的";
    QTest::newRow("no right to the folder") << "other user"
                                            << "本账户无权写它或它所在的文件夹";
    QTest::newRow("unreadable file")
        << "mode 000"
        << "它原有的内容读不出来（本账户无权读它），改写会丢掉其中的设置";
}

void TestIniFile::failedSaveSaysWhy()
{
    QFETCH(QString, cause);
    QFETCH(QString, reason);
    const QByteArray before("[tsgcs]\nTXMLEN=12\n");
    QString file = m_file;
    if (cause == QLatin1String("folder missing"))
        file = m_dir.filePath(QStringLiteral("missing/folder/x.ini"));
    else if (cause == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(file));
    else
        writeFile(file, before);
    const auto restore = qScopeGuard([&] {
        if (cause == QLatin1String("immutable"))
            QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), file });
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(m_file).removeRecursively();
    });
    std::optional<AsAnotherUser> other;
    if (cause == QLatin1String("read-only")) {
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
    } else if (cause == QLatin1String("immutable")) {
        if (QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), file }) != 0)
            LECTORA_SKIP(
                QStringLiteral("chattr +i cannot make the file immutable here (needs root)"));
    } else if (cause == QLatin1String("other user")) {
        // The file and its folder may be read, not written.
        QVERIFY(QFile::setPermissions(m_dir.path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                | QFile::ExeOther));
        QVERIFY(
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        other.emplace();
        if (!other->changed())
            LECTORA_SKIP(QStringLiteral("another account cannot be taken here (needs root)"));
    } else if (cause == QLatin1String("mode 000")) {
        QVERIFY(QFile::setPermissions(file, {}));
        other.emplace();
    }
    IniFile ini(file);
    QCOMPARE(saveFailure([&] { ini.writeString("tsgcs", "TSGMC", QStringLiteral("图书馆")); }),
        QStringLiteral("设置没有保存：设置文件“%1”写不进去，%2。原有的设置不变。")
            .arg(file, reason));
    other.reset();
    if (cause != QLatin1String("folder missing") && cause != QLatin1String("folder"))
        QCOMPARE(readFile(file), before);
    QCOMPARE(ini.readString("tsgcs", "TSGMC", "def"), QString("def"));
}

void TestIniFile::fullDiskKeepsTheOldFile()
{
    if (::geteuid() != 0)
        LECTORA_SKIP(QStringLiteral("mounting a small file system needs root"));
    const QString disk = m_dir.filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(disk));
    QCOMPARE(QProcess::execute(
                 QStringLiteral("mount"), { "-t", "tmpfs", "-o", "size=64k", "tmpfs", disk }),
        0);
    const auto unmount
        = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), { disk }); });

    const QString fileName = disk + QStringLiteral("/tsgcshcs.ini");
    IniFile ini(fileName);
    ini.writeString("tsgcs", "TSGMC", QString::fromUtf8("示范图书馆"));
    QVERIFY(writeTablePassword(disk + QLatin1Char('/'), QStringLiteral("secret")));
    const QByteArray settings = readFile(fileName);
    const QByteArray password = readFile(disk + QStringLiteral("/tablepass"));

    QFile filler(disk + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) { }
    filler.close();

    QCOMPARE(saveFailure([&] { ini.writeString("tsgcs", "TXMLEN", QStringLiteral("15")); }),
        QStringLiteral("设置没有保存：设置文件“%1”写不进去，磁盘已满。原有的设置不变。")
            .arg(fileName));
    QCOMPARE(readFile(fileName), settings);
    QVERIFY(!writeTablePassword(disk + QLatin1Char('/'), QStringLiteral("other")));
    QCOMPARE(readFile(disk + QStringLiteral("/tablepass")), password);
    QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden).size(), 3); // no temporary left

    // The same disk read-only.
    QCOMPARE(QProcess::execute(QStringLiteral("mount"), { "-o", "remount,ro", disk }), 0);
    QCOMPARE(saveFailure([&] { ini.writeString("tsgcs", "TXMLEN", QStringLiteral("15")); }),
        QStringLiteral("设置没有保存：设置文件“%1”写不进去，它所在的磁盘是只读的。原有的设置不变。")
            .arg(fileName));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_ini_file.moc"
