#include "catalog/barcode_pool.h"
#include "catalog/marc_import_export.h"
#include "file_bytes.h"
#include "maintenance/data_exchange.h"
#include "maintenance/data_exchange_window.h"
#include "maintenance/text_exchange_layout.h"
#include "outside_text.h"
#include "platform/dictionary.h"
#include "platform/gbk.h"
#include "platform/sql_query.h"
#include "platform/text_encoding.h"
#include "test_tree.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {

const QDateTime kNowUtc(QDate(2026, 12, 14), QTime(6, 30, 15), Qt::UTC);

// How a file was taken: stored as it stands, refused whole, or read as the operator chose
// when asked.
enum class Taken { Stored, Refused, AskedGbk, AskedUtf8, AskedDeclined };

// A CNMARC record of one field, 200 with `body` (its indicators and subfields).
QByteArray cnmarcRecord(const QByteArray &body)
{
    const QByteArray field = body + '\x1E';
    const QByteArray directory
        = "200" + QByteArray::number(field.size()).rightJustified(4, '0') + "00000\x1E";
    const int base = 24 + int(directory.size());
    return QByteArray::number(base + field.size() + 1).rightJustified(5, '0') + "nam0 22"
        + QByteArray::number(base).rightJustified(5, '0') + "   450 " + directory + field + '\x1D';
}

// The file `values` make for `reader` ("text": a reader table's exchange file, one record a
// line; "marc": a CNMARC record each, the value its title; "codes": a code list), each value
// encoded by python3's codec `codec`. `cut` cuts the last byte off the value of that index.
QByteArray readerFile(QSqlDatabase db, const QString &reader, const QStringList &values,
    const QString &codec, int cut)
{
    QByteArray file;
    QList<maintenance::ExchangeSlot> layout;
    if (reader == QLatin1String("text")) {
        layout = maintenance::exchangeSlots(*Dictionary::fromDatabase(db).table("TSG_READER"));
        file = toGbk(maintenance::exchangeHeader(layout)) + "\r\n";
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        QByteArray bytes = pythonEncoded(values.at(i), codec);
        if (i == cut)
            bytes.chop(1);
        if (reader == QLatin1String("codes")) {
            file += bytes + "\r\n";
        } else if (reader == QLatin1String("marc")) {
            file += cnmarcRecord("1 \x1F"
                                 "a"
                        + bytes)
                + "\r\n";
        } else {
            for (const maintenance::ExchangeSlot &slot : layout) {
                QByteArray slotBytes;
                if (slot.field == QLatin1String("ZJNO"))
                    slotBytes = QByteArray::number(i + 1).rightJustified(4, '0');
                else if (slot.field == QLatin1String("READNAME"))
                    slotBytes = bytes;
                file += slotBytes + QByteArray(slot.width - slotBytes.size(), ' ');
            }
            file += "\r\n";
        }
    }
    return file;
}

// The rows of `sql` as the sqlite3 shell reads them from the database's file, each row's
// columns joined by "|": what was stored, by a reader that is not the program's.
QStringList shellRows(QSqlDatabase db, const QString &sql)
{
    QProcess shell;
    shell.start(outsideTool(QStringLiteral("sqlite3")), { db.databaseName(), sql });
    if (!shell.waitForFinished(60000) || shell.exitCode() != 0)
        return { QStringLiteral("sqlite3 failed: ")
            + QString::fromUtf8(shell.readAllStandardError()) };
    QString out = QString::fromUtf8(shell.readAllStandardOutput());
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

// What `reader` stored, in the file's order.
QStringList storedValues(QSqlDatabase db, const QString &reader)
{
    if (reader == QLatin1String("codes"))
        return shellRows(db, "SELECT TXM FROM TSGTMGL ORDER BY Mey");
    if (reader == QLatin1String("marc"))
        return shellRows(db, "SELECT TITLE FROM TSG_TSGC ORDER BY Mey");
    return shellRows(db, "SELECT READNAME FROM TSG_READER ORDER BY ZJNO");
}

// The two-byte characters python3's codec `codec` reads with a first byte from `leads` and
// a second from `trails`, each as its bytes, none of the user-defined areas: the tables
// come from outside the program.
QList<QByteArray> pythonCharacters(const char *codec, QPair<int, int> leads, QPair<int, int> trails)
{
    QProcess python;
    python.start(outsideTool(QStringLiteral("python3")),
        { QStringLiteral("-c"),
            QStringLiteral("import sys\n"
                           "codec, lf, lt, tf, tt = sys.argv[1], *(int(a) for a in sys.argv[2:])\n"
                           "out = []\n"
                           "for lead in range(lf, lt + 1):\n"
                           "    for trail in range(tf, tt + 1):\n"
                           "        b = bytes([lead, trail])\n"
                           "        try:\n"
                           "            c = b.decode(codec)\n"
                           "        except UnicodeDecodeError:\n"
                           "            continue\n"
                           "        if len(c) == 1 and not 0xE000 <= ord(c) <= 0xF8FF:\n"
                           "            out.append(b.hex())\n"
                           "sys.stdout.write('\\n'.join(out))\n"),
            QString::fromLatin1(codec), QString::number(leads.first), QString::number(leads.second),
            QString::number(trails.first), QString::number(trails.second) });
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    QList<QByteArray> characters;
    for (const QByteArray &hex : python.readAllStandardOutput().split('\n'))
        characters << QByteArray::fromHex(hex);
    return characters;
}

// How a file is taken: the decision on it, and whether `line` of it reads as GBK text
// there (what each reader asks of a line of a GBK file).
struct Taking
{
    TextEncoding encoding = TextEncoding::Neither;
    bool lineIsGbkText = false;
};

Taking taking(const QByteArray &file, const QByteArray &line)
{
    TextEncodingProbe probe;
    probe.add(file);
    return { probe.encoding(), readsAsGbkText(line, probe.holdsChinese()) };
}

// Lines of a reader file of GBK (no UTF-8), for framing a line among them.
QByteArray gbkReaders()
{
    return toGbk(QStringLiteral("0001  张三      计算机系\r\n0002  李四      图书馆学\r\n"));
}

} // namespace

// Every reader of outside text decides a file's encoding in one piece; here all three of the
// program's readers of others' files meet files made outside it, by python3's codecs, and
// what they stored is read back with SQL.
class TestOutsideText : public QObject
{
    Q_OBJECT
private slots:
    void readersTakeFilesExactly_data();
    void readersTakeFilesExactly();
    void commonGbkIsNeverTakenForOtherLetters();
    void ruleHoldsOnAllEvidence();
    void everyGb2312CharacterReadsAsGbk();
    void gb2312HanziPairsReadAsGbk();
    void everyGbkCharacterAmongAsciiIsTextOfAChineseFile();
    void cnmarcRecordsOfGbkNames();
    void exchangeWindowAsksAndTells();
};

void TestOutsideText::readersTakeFilesExactly_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("cut"); // the value cut short by a byte, -1 for none
    QTest::addColumn<int>("taken"); // Taken
    QTest::addColumn<QStringList>("stored"); // empty: the library as it was
    // What the question or the refusal shows: the place, then both readings of it.
    QTest::addColumn<QStringList>("shown");

    const QStringList medicine { "医学", "药学", "小学校", "医药", "营业" };
    const QStringList chinese { "数据库原理", "红与黑", "张三" };
    const QStringList readers { "王芳", "李娜", "卢皓华", "刘洋", "陈静", "谭皓晨", "赵磊",
        "石皓芳", "陆皓静", "卢璐瑄" };
    const QStringList lettered { "王 玥", "珺", "瑄", "璟", "昇", "祎", "旻", "赟", "黃", "趙",
        "謝", "馬", "許", "韓", "馮", "蘇", "蔣", "賈" };
    struct File
    {
        const char *name;
        const char *codec;
        QStringList values;
        int cut;
        Taken taken;
        QStringList shown; // for each reader the place differs: "%1" stands for it
    };
    const QList<File> files {
        // GB2312 of common words whose bytes are valid UTF-8 of rare Cyrillic letters.
        { "common GBK, valid UTF-8", "gbk", medicine, -1, Taken::AskedGbk, { "医学", "ҽѧ" } },
        { "common GBK, the operator declines", "gbk", medicine, -1, Taken::AskedDeclined,
            { "医学", "ҽѧ" } },
        { "GBK beside ASCII letters", "gbk", { "Windows平台" }, -1, Taken::AskedGbk,
            { "Windows平台", "Windowsƽ̨" } },
        { "UTF-8 Chinese", "utf-8", chinese, -1, Taken::Stored, {} },
        // "à" reads as a character beyond GB2312 alone among Latin letters.
        { "UTF-8 Latin, one accent", "utf-8", { "Voyage à Paris" }, -1, Taken::Stored, {} },
        // Cyrillic letters of two bytes read as runs of Chinese characters, every one of
        // GBK: both readings are text.
        { "UTF-8 Cyrillic", "utf-8", { "Толстой", "Война и мир" }, -1, Taken::AskedUtf8,
            { "孝芯谢褋褌芯泄", "Толстой" } },
        { "cp1252", "cp1252", { "Les Misérables" }, -1, Taken::Refused,
            { "Mis閞ables", "Mis\\xE9rables" } },
        // GB2312 of a name that is also UTF-8: "¬" and a character beyond the Basic
        // Multilingual Plane, what GBK Chinese gives and UTF-8 text does not hold.
        { "GBK name, also UTF-8 beyond the BMP", "gbk", { "卢皓华" }, -1, Taken::Stored, {} },
        { "GBK readers, one of them also UTF-8", "gbk", readers, -1, Taken::Stored, {} },
        // Characters beyond GB2312 whose second byte is an ASCII letter, in a file that
        // holds Chinese.
        { "GBK names, second bytes letters", "gbk", lettered, -1, Taken::Stored, {} },
    };
    for (const char *reader : { "text", "marc", "codes" }) {
        const QString place = QLatin1String(reader) == QLatin1String("marc")
            ? QStringLiteral("第 1 条记录")
            : QLatin1String(reader) == QLatin1String("text") ? QStringLiteral("第 2 行")
                                                             : QStringLiteral("第 1 行");
        for (const File &file : files) {
            QStringList stored;
            if (file.taken == Taken::Stored || file.taken == Taken::AskedGbk
                || file.taken == Taken::AskedUtf8)
                stored = file.values;
            QStringList shown = file.shown;
            if (!shown.isEmpty())
                shown.prepend(place);
            QTest::addRow("%s, %s", file.name, reader)
                << QString::fromLatin1(reader) << QString::fromLatin1(file.codec) << file.values
                << file.cut << int(file.taken) << stored << shown;
        }
    }
    // Big5 is no UTF-8, and its GBK reading holds a character of the user-defined areas
    // (書): each reader refuses the line or record, naming it.
    const QStringList library { "圖書館" };
    QTest::newRow("Big5, text") << "text"
                                << "big5" << library << -1 << int(Taken::Refused) << QStringList()
                                << QStringList { "字段READNAME，第1条记录：“瓜\\xAE\\xD1繻”"
                                                 "不是GBK编码的文字" };
    QTest::newRow("Big5, marc") << "marc"
                                << "big5" << library << -1 << int(Taken::Stored) << QStringList()
                                << QStringList { "第 1 条记录",
                                       "“瓜\\xAE\\xD1繻” 含有不是GBK编码的字节，未导入" };
    QTest::newRow("Big5, codes") << "codes"
                                 << "big5" << library << -1 << int(Taken::Stored) << QStringList()
                                 << QStringList { "GBK编码", "第 1 行" };
    // A UTF-8 value cut off inside its last character: the rest of the file is UTF-8, the
    // cut one is named. The text import keeps the whole table for a value it cannot read.
    QTest::newRow("UTF-8 with a cut character, text")
        << "text"
        << "utf-8" << chinese << 0 << int(Taken::Refused) << QStringList()
        << QStringList { "第1条记录", "“数据库原\\xE7\\x90”中有不是UTF-8编码的字节" };
    QTest::newRow("UTF-8 with a cut character, marc")
        << "marc"
        << "utf-8" << chinese << 0 << int(Taken::Stored) << QStringList { "红与黑", "张三" }
        << QStringList { "第 1 条记录", "“数据库原\\xE7\\x90” 含有不是UTF-8编码的字节，未导入" };
    QTest::newRow("UTF-8 with a cut character, codes")
        << "codes"
        << "utf-8" << chinese << 0 << int(Taken::Stored) << QStringList { "红与黑", "张三" }
        << QStringList { "第 1 行" };
}

void TestOutsideText::readersTakeFilesExactly()
{
    LECTORA_REQUIRE_TOOLS("sqlite3");
    QFETCH(QString, reader);
    QFETCH(QString, codec);
    QFETCH(QStringList, values);
    QFETCH(int, cut);
    QFETCH(int, taken);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, shown);
    TestTree tree;
    tree.openAsSuperUser();
    QSqlDatabase db = tree.db();
    execSql(db, "DELETE FROM TSG_READER");
    execSql(db, "INSERT INTO TSG_READER (ZJNO, READNAME) VALUES ('0009', '原有读者')");
    const QStringList before = storedValues(db, reader);
    QTemporaryDir folder;
    const QString path = folder.filePath(reader == QLatin1String("text") ? "TSG_READER.txt"
            : reader == QLatin1String("marc")                            ? "in.mrc"
                                                                         : "codes.txt");
    const QByteArray file = readerFile(db, reader, values, codec, cut);
    QVERIFY(!file.isEmpty());
    writeFile(path, file);

    ScriptedInteraction interaction;
    const bool asked = taken == int(Taken::AskedGbk) || taken == int(Taken::AskedUtf8)
        || taken == int(Taken::AskedDeclined);
    if (asked)
        interaction.answer(taken == int(Taken::AskedGbk) ? QMessageBox::Yes
                : taken == int(Taken::AskedUtf8)         ? QMessageBox::No
                                                         : QMessageBox::Cancel);
    // What the reader told: its log, or the refusal of the whole file.
    QStringList told;
    if (reader == QLatin1String("text")) {
        maintenance::DataExchange exchange(db);
        exchange.importText(folder.path());
        told = exchange.log();
    } else if (reader == QLatin1String("marc")) {
        FixedClock clock(kNowUtc);
        try {
            told = importMarcFile(db, path, tree.state(), clock).log;
        } catch (const MarcFileError &e) {
            told << e.text();
        }
    } else {
        const ImportOutcome outcome = importCodes(db, path, "0001", tree.state().WorkDate);
        told << outcome.refusedFile << outcome.encodingChoice
             << unreadableLinesNotice(path, outcome.unreadableLines, outcome.utf8);
    }
    const QString all = told.join('\n');

    QCOMPARE(storedValues(db, reader), stored.isEmpty() ? before : stored);
    // A question only where both readings are text; it shows both, at the first place
    // they differ, and its answer is in the log.
    QCOMPARE(interaction.prompts().size(), asked ? 1 : 0);
    if (asked) {
        const QString question = interaction.texts().constFirst();
        QVERIFY2(question.contains(path)
                && question.contains(shown.at(0) + "既可读作GBK编码的“" + shown.at(1)
                    + "”，也可读作UTF-8编码的“" + shown.at(2) + "”"),
            qPrintable(question));
        QCOMPARE(interaction.prompts().constFirst().icon, MessageIcon::Question);
        const QString answer = taken == int(Taken::AskedGbk) ? "操作员选定按GBK编码读入"
            : taken == int(Taken::AskedUtf8)                 ? "操作员选定按UTF-8编码读入"
                                             : "操作员未选定读法，整个文件未导入";
        QVERIFY2(all.contains(answer), qPrintable(all));
    } else if (taken == int(Taken::Refused) && cut < 0 && codec != QLatin1String("big5")) {
        QVERIFY2(all.contains(QStringLiteral("文件“%1”%2既不是GBK编码的文字（按GBK读作“%3”），"
                                             "也不是UTF-8编码的文字（按UTF-8读作“%4”），"
                                             "整个文件未导入")
                                  .arg(path, shown.at(0), shown.at(1), shown.at(2))),
            qPrintable(all));
    } else {
        for (const QString &part : shown)
            QVERIFY2(all.contains(part), qPrintable(all));
        QVERIFY2(shown.isEmpty() || all.contains(path), qPrintable(all));
    }
}

// GB2312 words of the first level whose bytes happen to be valid UTF-8 (rows D0-D3 read as
// Cyrillic, CD-CF as Greek) are never read as those letters unasked. The words are made by
// python3 from the GB2312 table, outside the program.
void TestOutsideText::commonGbkIsNeverTakenForOtherLetters()
{
    LECTORA_REQUIRE_TOOLS("python3");
    QProcess python;
    python.start(lectora::test::outsideTool(QStringLiteral("python3")),
        { QStringLiteral("-c"),
            QStringLiteral("import random, sys\n"
                           "random.seed(89)\n"
                           "chars = []\n"
                           "for lead in range(0xB0, 0xD8):\n"
                           "    for trail in range(0xA1, 0xFF):\n"
                           "        b = bytes([lead, trail])\n"
                           "        try:\n"
                           "            b.decode('gb2312'); b.decode('utf-8')\n"
                           "        except UnicodeDecodeError:\n"
                           "            continue\n"
                           "        chars.append(b)\n"
                           "out = []\n"
                           "for n in range(3000):\n"
                           "    out.append(b''.join(random.choice(chars) for _ in "
                           "range(random.randint(1, 3))))\n"
                           "sys.stdout.buffer.write(b'\\n'.join(out))\n") });
    QVERIFY(python.waitForFinished(60000));
    QCOMPARE(python.exitCode(), 0);
    const QList<QByteArray> words = python.readAllStandardOutput().split('\n');
    QCOMPARE(words.size(), 3000);
    int asked = 0;
    for (const QByteArray &word : words) {
        QVERIFY(word.isValidUtf8());
        for (const QByteArray &line : { word, "Windows" + word, word + " 2001" }) {
            TextEncodingProbe probe;
            probe.add(line);
            const TextEncoding encoding = probe.encoding();
            QVERIFY2(encoding == TextEncoding::Gbk || encoding == TextEncoding::Ambiguous,
                qPrintable(QString::fromLatin1(line.toHex())));
            asked += encoding == TextEncoding::Ambiguous;
            if (encoding == TextEncoding::Ambiguous)
                QCOMPARE(probe.gbkSample(), fromGbk(line));
        }
    }
    // Most of them read as text both ways: the operator is asked, never passed by.
    QVERIFY(asked > 0);
}

// The rule over every combination of what a file can show: the library's own GBK is read
// wherever its reading is text, UTF-8 unasked only where it is not, the operator asked
// only where both are and nothing speaks against UTF-8.
void TestOutsideText::ruleHoldsOnAllEvidence()
{
    for (int bits = 0; bits < 1 << 10; ++bits) {
        TextEvidence e;
        e.nonAscii = bits & 1;
        e.bom = bits & 2;
        e.utf8Invalid = bits & 4;
        e.utf8Cut = bits & 8;
        e.utf8NoText = bits & 16;
        e.utf8Shows = bits & 32;
        e.utf8Against = bits & 64;
        e.gbkBroken = bits & 128;
        e.gbkOther = bits & 256;
        e.chinese = bits & 512;
        const TextEncoding decided = decideTextEncoding(e);
        const QByteArray row = QByteArray::number(bits, 2);
        if (!e.nonAscii) {
            QVERIFY2(decided == TextEncoding::Ascii, row);
            continue;
        }
        const bool gbkText = !e.gbkBroken && (!e.gbkOther || e.chinese);
        const bool utf8Text = !e.utf8Invalid && !e.utf8Cut && !e.utf8NoText;
        const bool utf8Reads = !e.utf8Invalid && !e.utf8NoText && (!e.utf8Cut || e.utf8Shows);
        const bool marked = e.bom && utf8Text;
        if (marked) {
            QVERIFY2(decided == TextEncoding::Utf8, row);
            continue;
        }
        if (gbkText)
            QVERIFY2(decided == TextEncoding::Gbk || decided == TextEncoding::Ambiguous, row);
        QVERIFY2(
            (decided == TextEncoding::Ambiguous) == (gbkText && utf8Text && !e.utf8Against), row);
        if (decided == TextEncoding::Utf8)
            QVERIFY2(!gbkText && utf8Reads, row);
        // A file no UTF-8 at all is the library's own, each line that is no GBK text
        // refused by its reader.
        if (e.utf8Invalid)
            QVERIFY2(decided == TextEncoding::Gbk, row);
        if (decided == TextEncoding::Neither)
            QVERIFY2(!gbkText && !utf8Text && !e.utf8Invalid, row);
    }
}

// Every character of GB2312, symbols and both levels (the table by python3's codec), alone
// in a one-line file and as a line among GBK ones, first or last: read as GBK or put to the
// operator, never read as UTF-8 or refused.
void TestOutsideText::everyGb2312CharacterReadsAsGbk()
{
    LECTORA_REQUIRE_TOOLS("python3");
    const QList<QByteArray> characters = pythonCharacters("gb2312", { 0xA1, 0xF7 }, { 0xA1, 0xFE });
    QCOMPARE(characters.size(), 7445);
    const QByteArray readers = gbkReaders();
    for (const QByteArray &c : characters) {
        for (const QByteArray &file :
            { c, c + "\r\n", c + "\r\n" + readers, readers + c + "\r\n" }) {
            const Taking taken = taking(file, c);
            QVERIFY2(
                (taken.encoding == TextEncoding::Gbk || taken.encoding == TextEncoding::Ambiguous)
                    && taken.lineIsGbkText,
                file.toHex(' ').constData());
        }
    }
}

// Ordered pairs of GB2312's characters, framed as above. All 45.7 million of them are run by
// bench/encoding_bench; here a fixed sample: 50,000 of all pairs and 50,000 of those whose
// bytes are valid UTF-8 too (two letters of two bytes, or one character beyond the BMP).
void TestOutsideText::gb2312HanziPairsReadAsGbk()
{
    LECTORA_REQUIRE_TOOLS("python3");
    const QList<QByteArray> hanzi = pythonCharacters("gb2312", { 0xB0, 0xF7 }, { 0xA1, 0xFE });
    QCOMPARE(hanzi.size(), 6763);
    QList<QByteArray> firsts;
    QList<QByteArray> seconds;
    for (const QByteArray &c : hanzi) {
        if (uchar(c[1]) <= 0xBF && uchar(c[0]) >= 0xC2)
            firsts << c;
        if (uchar(c[1]) <= 0xBF)
            seconds << c;
    }
    QList<QByteArray> bothWays;
    for (const QByteArray &first : firsts)
        for (const QByteArray &second : seconds)
            if ((first + second).isValidUtf8())
                bothWays << first + second;
    QVERIFY(bothWays.size() > 100000);
    quint64 state = 98;
    const auto next = [&state](qsizetype n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return qsizetype((state >> 33) % quint64(n));
    };
    const QByteArray readers = gbkReaders();
    int asked = 0;
    int beyondAsked = 0;
    for (int i = 0; i < 100000; ++i) {
        const QByteArray pair = i % 2 == 0
            ? hanzi.at(next(hanzi.size())) + hanzi.at(next(hanzi.size()))
            : bothWays.at(next(bothWays.size()));
        for (const QByteArray &file : { pair + "\r\n", pair + "\r\n" + readers, readers + pair }) {
            const Taking taken = taking(file, pair);
            QVERIFY2(
                (taken.encoding == TextEncoding::Gbk || taken.encoding == TextEncoding::Ambiguous)
                    && taken.lineIsGbkText,
                file.toHex(' ').constData());
        }
        const TextEncoding alone = taking(pair, pair).encoding;
        asked += alone == TextEncoding::Ambiguous;
        // What reads as one character beyond the BMP is no UTF-8 text: nobody is asked.
        beyondAsked += alone == TextEncoding::Ambiguous && uchar(pair[0]) >= 0xF0;
    }
    QVERIFY(asked > 0);
    QCOMPARE(beyondAsked, 0);
}

// Every character of GBK (python3's table, none of the user-defined areas) alone between
// ASCII bytes, letters or not, in a file that holds Chinese, before or after it: the file
// is GBK and the line GBK text. Alone in a file of Latin text, a character beyond GB2312
// whose second byte is a letter is what a Western page gives ("Mis閞ables").
void TestOutsideText::everyGbkCharacterAmongAsciiIsTextOfAChineseFile()
{
    LECTORA_REQUIRE_TOOLS("python3");
    const QList<QByteArray> characters = pythonCharacters("gbk", { 0x81, 0xFE }, { 0x40, 0xFE });
    QVERIFY(characters.size() > 21000);
    const QByteArray chinese = toGbk(QStringLiteral("图书馆\r\n"));
    for (const QByteArray &c : characters) {
        for (const QByteArray &line :
            { "x" + c + "y", " " + c + " ", toGbk(QStringLiteral("王 ")) + c }) {
            for (const QByteArray &file : { chinese + line + "\r\n", line + "\r\n" + chinese }) {
                const Taking taken = taking(file, line);
                QVERIFY2(taken.encoding == TextEncoding::Gbk && taken.lineIsGbkText,
                    file.toHex(' ').constData());
            }
        }
    }
    QCOMPARE(taking("Mis\xE9rables", "Mis\xE9rables").encoding, TextEncoding::Neither);
    QVERIFY(!readsAsGbkText("Mis\xE9rables", false));
}

// Ten CNMARC records of GBK as an older system writes them, among them 200$a小学校$f魏婧
// (GB2312 whose bytes read in UTF-8 as "СѧУ", "κ" and a cut character), 卢皓华 (as "¬𩻪")
// and 玥 alone: all ten are imported exactly and nobody is asked, and so is the record of
// 小学校 alone in its file. yaz-marcdump reads the fixture as GBK; the rows are read back
// with the sqlite3 shell.
void TestOutsideText::cnmarcRecordsOfGbkNames()
{
    LECTORA_REQUIRE_TOOLS("yaz-marcdump", "sqlite3");
    const QList<QPair<QString, QString>> books { { "小学校", "魏婧" }, { "数据库原理", "卢皓华" },
        { "玥", "王 玥" }, { "红楼梦", "曹雪芹" }, { "医学", "谭婧玥" }, { "黃河", "趙錢" },
        { "小学数学", "石皓芳" }, { "营业", "陆皓静" }, { "平台", "卢璐瑄" }, { "旻天", "許賈" } };
    QByteArray file;
    QByteArray plain; // without line ends, as yaz-marcdump reads ISO 2709
    QStringList expected;
    for (const auto &[title, author] : books) {
        const QByteArray record = cnmarcRecord("1 \x1F"
                                               "a"
            + toGbk(title)
            + "\x1F"
              "f"
            + toGbk(author));
        file += record + "\r\n";
        plain += record;
        expected << title + "|" + author;
    }
    QTemporaryDir folder;
    writeFile(folder.filePath("plain.mrc"), plain);
    QProcess yaz;
    yaz.start(QStringLiteral("yaz-marcdump"),
        { "-i", "marc", "-o", "line", "-f", "GBK", "-t", "UTF-8", folder.filePath("plain.mrc") });
    QVERIFY(yaz.waitForFinished(30000));
    QCOMPARE(yaz.exitCode(), 0);
    const QString dump = QString::fromUtf8(yaz.readAllStandardOutput());
    for (const auto &[title, author] : books)
        QVERIFY2(dump.contains("$a " + title + " $f " + author), qPrintable(dump));

    const auto import = [&](const QByteArray &bytes, const QStringList &rows) {
        TestTree tree;
        tree.openAsSuperUser();
        const QString path = folder.filePath("in.mrc");
        writeFile(path, bytes);
        ScriptedInteraction interaction;
        FixedClock clock(kNowUtc);
        const MarcImportResult result = importMarcFile(tree.db(), path, tree.state(), clock);
        QCOMPARE(interaction.prompts().size(), 0);
        QCOMPARE(result.imported, rows.size());
        QCOMPARE(shellRows(tree.db(), "SELECT TITLE, DYZRZ FROM TSG_TSGC ORDER BY Mey"), rows);
    };
    import(file, expected);
    if (QTest::currentTestFailed())
        return;
    import(file.first(file.indexOf('\n') + 1), expected.first(1));
}

// Through the exchange window: a file that reads both ways is put to the operator over the
// window, and a file refused whole is told in a box with the reason its log line gives.
void TestOutsideText::exchangeWindowAsksAndTells()
{
    TestTree tree;
    tree.openAsSuperUser();
    QSqlDatabase db = tree.db();
    execSql(db, "DELETE FROM TSG_READER");
    QTemporaryDir folder;
    const QString path = folder.filePath("TSG_READER.txt");
    // 医学 in GBK is valid UTF-8, "ҽѧ".
    writeFile(path, readerFile(db, "text", { "医学" }, "gbk", -1));
    ScriptedInteraction interaction;
    auto *window = new DataExchangeWindow(db);
    window->Editml->setText(folder.path());
    interaction.answer(QMessageBox::Yes);
    QTest::mouseClick(window->SpeedButtonzh, Qt::LeftButton);
    QCOMPARE(interaction.texts(),
        QStringList { QStringLiteral("文件“%1”第 2 行既可读作GBK编码的“医学”，也可读作UTF-8编码的"
                                     "“ҽѧ”，程序分辨不出是哪一种。\n\n按GBK编码读入请选“是”，"
                                     "按UTF-8编码读入请选“否”，不读入这个文件请选“取消”。")
                          .arg(path) });
    QCOMPARE(interaction.prompts().first().parent, window);
    QCOMPARE(storedValues(db, "text"), QStringList { "医学" });
    QVERIFY(window->Memo1->toPlainText().contains(
        QStringLiteral("读者--------文件“%1”第 2 行既可读作GBK编码（“医学”），也可读作UTF-8编码"
                       "（“ҽѧ”），操作员选定按GBK编码读入")
            .arg(path)));

    // cp1252: "é" before "r" reads as a rare Chinese character among Latin letters, and
    // the file is no UTF-8.
    writeFile(path, readerFile(db, "text", { "Les Misérables" }, "cp1252", -1));
    interaction.clear();
    QTest::mouseClick(window->SpeedButtonzh, Qt::LeftButton);
    const QString reason = window->Memo1->toPlainText().split('\n').last().section(
        QStringLiteral("读者--------Error: "), 1);
    QCOMPARE(reason,
        QStringLiteral(
            "文件“%1”第 2 行既不是GBK编码的文字（按GBK读作“Mis閞ables”），也不是"
            "UTF-8编码的文字（按UTF-8读作“Mis\\xE9rables”），整个文件未导入，数据表未改动")
            .arg(path));
    QCOMPARE(interaction.texts(), QStringList { "以下文件未转换：\n读者：" + reason });
    QCOMPARE(interaction.prompts().first().icon, MessageIcon::Warning);
    QCOMPARE(storedValues(db, "text"), QStringList { "医学" });
    delete window;
}

QTEST_MAIN(TestOutsideText)
#include "tst_outside_text.moc"
