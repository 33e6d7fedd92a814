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
            const QByteArray field = "1 \x1F"
                                     "a"
                + bytes + '\x1E';
            const QByteArray directory
                = "200" + QByteArray::number(field.size()).rightJustified(4, '0') + "00000\x1E";
            const int base = 24 + int(directory.size());
            const QByteArray body = directory + field + '\x1D';
            file += QByteArray::number(base + field.size() + 1).rightJustified(5, '0') + "nam0 22"
                + QByteArray::number(base).rightJustified(5, '0') + "   450 " + body + "\r\n";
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

// What `reader` stored, in the file's order.
QStringList storedValues(QSqlDatabase db, const QString &reader)
{
    if (reader == QLatin1String("codes"))
        return stringColumn(db, "SELECT TXM FROM TSGTMGL ORDER BY Mey");
    if (reader == QLatin1String("marc"))
        return stringColumn(db, "SELECT TITLE FROM TSG_TSGC ORDER BY Mey");
    return stringColumn(db, "SELECT READNAME FROM TSG_READER ORDER BY ZJNO");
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
        { "UTF-8 Latin, one accent", "utf-8", { "Voyage à Paris" }, -1, Taken::AskedUtf8,
            { "脿 Paris", "à Paris" } },
        { "UTF-8 Cyrillic", "utf-8", { "Толстой", "Война и мир" }, -1, Taken::Stored, {} },
        { "cp1252", "cp1252", { "Les Misérables" }, -1, Taken::Refused,
            { "Mis閞ables", "Mis\\xE9rables" } },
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
