/*
 * Tests the text and dBASE exchange of library tables. Export writes one fixed-width GBK line per
 * row under a header of slot names. The text and dBASE imports read files back into the tables
 * that the dictionary rows in fsysinde and fsysdata describe. Most tests build a throwaway tree,
 * make TSG_XTEST or set up readers, write or patch a file byte by byte, run DataExchange or its
 * window, then compare the log lines and the table afterwards. A refused file must leave the table
 * exactly as dumpTable saw it before, while a refused single record is logged and the rest go in.
 * Questions to the operator go through setConfirm, setConfirmEmptying, or the scripted message
 * boxes of ScriptedInteraction.
 */
#include "damaged_variants.h"
#include "file_bytes.h"
#include "maintenance/data_exchange.h"
#include "maintenance/data_exchange_window.h"
#include "maintenance_fixture.h"
#include "outside_text.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/gbk.h"
#include "platform/sql_query.h"
#include "sample_library.h"
#include "test_tree.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>

#include <unistd.h>

using namespace lectora;
using namespace lectora::test;
using maintenance::DataExchange;
using maintenance::ExchangeSlot;

namespace {

// Declared ahead of use because makeTestTable calls it; damagedDbaseFileLeavesTheTable calls it
// again to put the three rows back.
void makeTestRows(QSqlDatabase db);

// A table of every exchanged type, listed in the dictionary like a library table.
void makeTestTable(QSqlDatabase db)
{
    // The index entry '!NAME' makes NAME the table's key, and the caption 交换测试 heads every log
    // line for this table.
    execSql(db,
        "INSERT INTO fsysinde (Fsystem, ftable, fcname, findex1) "
        "VALUES ('TSG', 'TSG_XTEST', '交换测试', '!NAME')");
    // Field name, type letter, length and decimals, one field for each exchanged type; NOTE is a
    // memo and gets no slot in a text file.
    const QList<QStringList> fields = {
        { "Mey", "+", "0", "0" },
        { "NAME", "A", "10", "0" },
        { "SMALL", "S", "0", "0" },
        { "NUM", "I", "0", "0" },
        { "RATE", "N", "0", "0" },
        { "PRICE", "$", "0", "2" },
        { "DAY", "D", "0", "0" },
        { "LENTFLAG", "L", "0", "0" },
        { "NOTE", "M", "0", "0" },
        { "TAIL", "A", "4", "0" },
    };
    // Each fsysdata row needs its own KEY, so the keys are counted up from here;
    // keysHeldTwiceAreNamedByTheirLines counts from a different start for its own table.
    int key = 900000;
    for (const QStringList &f : fields)
        execSql(db,
            "INSERT INTO fsysdata (KEY, Fsystem, Ftable, Ffield, Ftype, Flength, Fdec, Fcname) "
            "VALUES (?, 'TSG', 'TSG_XTEST', ?, ?, ?, ?, ?)",
            { key++, f.at(0), f.at(1), f.at(2).toInt(), f.at(3).toInt(), f.at(0) });
    // The table is created from the dictionary rows just written, so its columns follow them.
    createTable(db, *Dictionary::fromDatabase(db).table("TSG_XTEST"));
    makeTestRows(db);
}

void makeTestRows(QSqlDatabase db)
{
    const QString insert = "INSERT INTO TSG_XTEST (NAME, SMALL, NUM, RATE, PRICE, DAY, LENTFLAG, "
                           "NOTE, TAIL) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // Values at the edges of their slots: -1234567 fills all eight bytes of NUM, 0.1 tests the
    // shortest float text, and the leap day is a valid date.
    execSql(db, insert, { "中文书名", 12, -1234567, 0.1, 12.3, "2024-02-29", 1, "memo", "ab" });
    execSql(db, insert, { "Alpha", -5, 0, -2.5e-7, 0.05, "1999-12-31", 0, QVariant(), "z" });
    // Every value but the name is null, so all the other slots of this line are written blank.
    execSql(db, insert,
        { "Blank", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
            QVariant(), QVariant() });
}

// The test table written to `folder`; the lines of its file, each still ending in "\r".
QList<QByteArray> exportedTestTable(QSqlDatabase db, const QTemporaryDir &folder)
{
    // Exports every listed table, but only TSG_XTEST.txt is read. Splitting on LF alone leaves
    // each CR in place, so callers that change a line keep its ending and join with LF again.
    makeTestTable(db);
    DataExchange(db).exportText(folder.path());
    return readFile(folder.filePath("TSG_XTEST.txt")).split('\n');
}

// Rows without their key Mey, which an import numbers anew.
QList<QStringList> rowsWithoutKey(QSqlDatabase db, const QString &table)
{
    // dumpTable gives each row as NAME=value cells. The MEY cell is dropped and the rows sorted,
    // so tables compare equal whatever keys and order an import gave them.
    QList<QStringList> rows = dumpTable(db, table);
    for (QStringList &row : rows)
        row.removeIf([](const QString &cell) { return cell.startsWith("MEY="); });
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Three readers whose flags and cards a dBASE file must replace exactly or not at all.
void makeReaders(QSqlDatabase db)
{
    // The table is emptied first so these three cards are its only rows. ICTF is 1 in each, so a
    // file that wrongly replaces the flags shows up.
    execSql(db, "DELETE FROM TSG_READER");
    for (const char *card : { "A1", "A2", "A3" })
        execSql(db, "INSERT INTO TSG_READER (ZJNO, READNAME, ICTF) VALUES (?, ?, 1)",
            { card, QStringLiteral("原有读者") + card });
}

// A reader table's exchange file as another program writes it: the header, then a line
// for each row of {ZJNO, READNAME, BMNAME}, each value in the encoding `encoding[row]`
// names ('G' GBK, 'U' UTF-8, 'C' code page 1251, by python3's codecs) and
// padded with blanks to its slot's width in bytes.
QByteArray readerTextFile(
    QSqlDatabase db, const QList<QStringList> &readers, const QByteArray &encoding)
{
    // The slots come from the dictionary, so this file has the layout the export would write for
    // TSG_READER.
    const QList<ExchangeSlot> layout
        = maintenance::exchangeSlots(*Dictionary::fromDatabase(db).table("TSG_READER"));
    // The header is always GBK; only the values take each row's encoding.
    QByteArray file = toGbk(maintenance::exchangeHeader(layout)) + "\r\n";
    for (qsizetype r = 0; r < readers.size(); ++r) {
        for (const ExchangeSlot &slot : layout) {
            const qsizetype column
                = QStringList { "ZJNO", "READNAME", "BMNAME" }.indexOf(slot.field);
            // Slots other than the three given get an empty value, which means blanks.
            const QString value = column < 0 ? QString() : readers.at(r).value(column);
            const char code = encoding.at(r);
            // Empty values skip python entirely.
            const QByteArray bytes = value.isEmpty() ? QByteArray()
                                                     : pythonEncoded(value,
                                                         code == 'U'       ? "utf-8"
                                                             : code == 'C' ? "cp1251"
                                                                           : "gbk");
            // Padding counts bytes after encoding, so a Chinese value in UTF-8, three bytes a
            // character, leaves fewer blanks than its GBK form at two bytes a character.
            file += bytes + QByteArray(slot.width - bytes.size(), ' ');
        }
        // CR LF ends every line, the last one included.
        file += "\r\n";
    }
    return file;
}

// Imports the text files of `folder`: its log is `log`, each line after "<caption>--------"
// and "%1" the file `path`.
void compareTextImportLog(QSqlDatabase db, const QTemporaryDir &folder, const QString &caption,
    QStringList log, const QString &path)
{
    // The log is taken by value so that the expected lines can be rewritten in place: each gets
    // the caption and eight hyphens in front, and the file's path in place of %1.
    DataExchange exchange(db);
    exchange.importText(folder.path());
    for (QString &line : log)
        line = caption + QStringLiteral("--------") + line.replace(QStringLiteral("%1"), path);
    QCOMPARE(exchange.log(), log);
}

// Overwrites the bytes of `path` at `offsets` with those of `bytes`, one each.
void patchBytes(const QString &path, const QList<int> &offsets, const QByteArray &bytes)
{
    // ReadWrite keeps the rest of the file, so only the listed bytes change; bytes must hold one
    // byte for each offset.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    for (int i = 0; i < offsets.size(); ++i) {
        QVERIFY(file.seek(offsets.at(i)));
        QVERIFY(file.write(bytes.mid(i, 1)) == 1);
    }
}

// The byte of a dBASE field descriptor that holds its type, and its name's `at`th byte.
int typeByte(int field)
{
    // In dBASE a 32-byte file header is followed by one 32-byte descriptor per field, with the
    // type at byte 11; for field 2 that is 32 + 64 + 11 = 107.
    return 32 + 32 * field + 11;
}
int nameByte(int field, int at)
{
    // The name starts each descriptor, so nameByte(1, 4) is byte 68, the fifth letter of the
    // second column.
    return 32 + 32 * field + at;
}

} // namespace

class TestDataExchange : public QObject
{
    Q_OBJECT

private slots:
    void valueTexts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << "A" << QVariant("书名") << "书名";
        QTest::newRow("null") << "A" << QVariant() << "";
        QTest::newRow("small") << "S" << QVariant(-12) << "-12";
        // A double comes out in short form: 0.1 as 0.1, and a whole 42.0 as 42 with no decimal
        // point.
        QTest::newRow("float shortest") << "N" << QVariant(0.1) << "0.1";
        QTest::newRow("float whole") << "N" << QVariant(42.0) << "42";
        QTest::newRow("money") << "$" << QVariant(12.3) << "12.3";
        QTest::newRow("date") << "D" << QVariant("2024-02-29") << "2024-02-29";
        // A time on a date field is written after a blank. Midnight drops the time, so a plain
        // date stays ten characters long.
        QTest::newRow("date with time")
            << "D" << QVariant("2024-02-29T08:30:00") << "2024-02-29 08:30:00";
        QTest::newRow("date at midnight") << "D" << QVariant("2024-02-29T00:00:00") << "2024-02-29";
        // Logical fields are written as TRUE and FALSE.
        QTest::newRow("true") << "L" << QVariant(1) << "TRUE";
        QTest::newRow("false") << "L" << QVariant(0) << "FALSE";
    }
    void valueTexts()
    {
        QFETCH(QString, type);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        ExchangeSlot slot;
        slot.type = type;
        QCOMPARE(maintenance::exchangeValueText(slot, value), text);
    }

    void slotTextsRead_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("failure");
        // Read from a text file, a logical takes T, 1, Y, yes, F, no and FALSE among the cases
        // shown here; X is refused, and the message lists the accepted letters.
        QTest::newRow("t is true") << "L" << 0 << "t" << QVariant(1) << "";
        QTest::newRow("1 is true") << "L" << 0 << "1" << QVariant(1) << "";
        QTest::newRow("no is false") << "L" << 0 << "no" << QVariant(0) << "";
        QTest::newRow("FALSE is false") << "L" << 0 << "FALSE" << QVariant(0) << "";
        QTest::newRow("Y is true") << "L" << 0 << "Y" << QVariant(1) << "";
        QTest::newRow("yes is true") << "L" << 0 << "yes" << QVariant(1) << "";
        QTest::newRow("no flag") << "L" << 0 << "X" << QVariant() << "“X”不是逻辑值（T、F、Y、N）";
        QTest::newRow("empty is null") << "A" << 10 << "" << QVariant() << "";
        // Read from a text file, a date with a time keeps only its date; storedFieldValue below
        // refuses the same case.
        QTest::newRow("date and time")
            << "D" << 0 << "2024-01-02 10:11:12" << QVariant("2024-01-02") << "";
        QTest::newRow("bad date") << "D" << 0 << "2024-13-02" << QVariant()
                                  << "“2024-13-02”不是日期";
        QTest::newRow("bad number") << "I" << 0 << "12a" << QVariant() << "“12a”不是整数";
        // Trailing zeros past the fen are accepted, so 1.500 is 1.5; a nonzero third decimal, as
        // in 0.285, is refused.
        QTest::newRow("money with zeros below the fen")
            << "$" << 0 << "1.500" << QVariant(1.5) << "";
        QTest::newRow("money below the fen")
            << "$" << 0 << "0.285" << QVariant() << "“0.285”不是精确到分的金额";
        // Length counts GBK bytes: 一二 is four bytes and fits a length-4 field, while 一二3 is five
        // bytes and is refused.
        QTest::newRow("text as long as its field") << "A" << 4 << "一二" << QVariant("一二") << "";
        QTest::newRow("text filling its slot")
            << "A" << 4 << "一二3" << QVariant() << "“一二3”超过字段的长度4字节";
    }
    void slotTextsRead()
    {
        QFETCH(QString, type);
        QFETCH(int, length);
        QFETCH(QString, text);
        QFETCH(QVariant, stored);
        QFETCH(QString, failure);
        ExchangeSlot slot;
        slot.type = type;
        slot.length = length;
        const maintenance::FieldConversion value = maintenance::exchangeStoredValue(slot, text);
        QCOMPARE(value.failure, failure);
        QCOMPARE(value.value.isNull(), stored.isNull());
        if (!stored.isNull())
            QCOMPARE(value.value.toString(), stored.toString());
    }

    // A value goes into its field exactly as given or is refused with the reason.
    void storedValuesAreExactOrRefused_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("length");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("failure");
        const QVariant none;
        // Unlike the text reader, this path refuses the word Yes and accepts only single letters,
        // or 1, among the cases shown; a blank becomes null and 2 is refused.
        QTest::newRow("F is false") << "L" << 0 << QVariant("F") << QVariant(0) << "";
        QTest::newRow("y is true") << "L" << 0 << QVariant("y") << QVariant(1) << "";
        QTest::newRow("n is false") << "L" << 0 << QVariant("n") << QVariant(0) << "";
        QTest::newRow("blank flag is null") << "L" << 0 << QVariant(" ") << none << "";
        QTest::newRow("flag X") << "L" << 0 << QVariant("X") << none
                                << "“X”不是逻辑值（T、F、Y、N）";
        QTest::newRow("flag word")
            << "L" << 0 << QVariant("Yes") << none << "“Yes”不是逻辑值（T、F、Y、N）";
        QTest::newRow("flag 1") << "L" << 0 << QVariant(1) << QVariant(1) << "";
        QTest::newRow("flag 2") << "L" << 0 << QVariant(2) << none << "“2”不是逻辑值（T、F、Y、N）";
        QTest::newRow("text fits") << "A" << 4 << QVariant("一二") << QVariant("一二") << "";
        QTest::newRow("text too long")
            << "A" << 4 << QVariant("一二三") << none << "“一二三”超过字段的长度4字节";
        // A number stored into a text field keeps its digits, 1234567.5, but a boolean stored into
        // text is refused rather than written as T.
        QTest::newRow("number as text")
            << "A" << 10 << QVariant(1234567.5) << QVariant("1234567.5") << "";
        QTest::newRow("flag as text")
            << "A" << 1 << QVariant(true) << none << "“T”不能存入字符字段";
        // 12.0 is a whole number and is stored as 12; 12.5 has a fraction and is refused.
        QTest::newRow("whole real") << "I" << 0 << QVariant(12.0) << QVariant(12) << "";
        QTest::newRow("fraction") << "I" << 0 << QVariant(12.5) << none << "“12.5”不是整数";
        QTest::newRow("letters") << "I" << 0 << QVariant("12a") << none << "“12a”不是整数";
        // 70000 is above the 16-bit range of S; 1 << 31 = 2147483648 is one above the 32-bit range
        // of I.
        QTest::newRow("short range")
            << "S" << 0 << QVariant(70000) << none << "“70000”超出短整数的范围";
        QTest::newRow("integer range")
            << "I" << 0 << QVariant(qlonglong(1) << 31) << none << "“2147483648”超出整数的范围";
        // 2^53 + 1 = 9007199254740993 has no exact double, so an N field refuses it.
        QTest::newRow("beyond a double") << "N" << 0 << QVariant((qlonglong(1) << 53) + 1) << none
                                         << "“9007199254740993”不是数字";
        QTest::newRow("money") << "$" << 0 << QVariant(9.99) << QVariant(9.99) << "";
        QTest::newRow("money below the fen")
            << "$" << 0 << QVariant(0.285) << none << "“0.285”不是精确到分的金额";
        // A QDate is stored as YYYY-MM-DD text, and only that form is accepted as text: 20240229,
        // the nonexistent 2023-02-29, and a date-time with a nonzero time are all refused.
        QTest::newRow("date") << "D" << 0 << QVariant(QDate(2024, 2, 29)) << QVariant("2024-02-29")
                              << "";
        QTest::newRow("date text")
            << "D" << 0 << QVariant("2024-02-29") << QVariant("2024-02-29") << "";
        QTest::newRow("no such day")
            << "D" << 0 << QVariant("2023-02-29") << none << "“2023-02-29”不是日期（YYYY-MM-DD）";
        QTest::newRow("date of another form")
            << "D" << 0 << QVariant("20240229") << none << "“20240229”不是日期（YYYY-MM-DD）";
        QTest::newRow("date with a time")
            << "D" << 0 << QVariant(QDateTime(QDate(2024, 2, 29), QTime(8, 30))) << none
            << "“2024-02-29 08:30:00”带有时刻，日期字段不存时刻";
        QTest::newRow("number into a date")
            << "D" << 0 << QVariant(20240229) << none << "“20240229”不是日期（YYYY-MM-DD）";
        // Time fields take HH:MM:SS, and hour 25 is refused.
        QTest::newRow("time") << "T" << 0 << QVariant("08:30:00") << QVariant("08:30:00") << "";
        QTest::newRow("no such time")
            << "T" << 0 << QVariant("25:00:00") << none << "“25:00:00”不是时刻（HH:MM:SS）";
    }
    void storedValuesAreExactOrRefused()
    {
        QFETCH(QString, type);
        QFETCH(int, length);
        QFETCH(QVariant, value);
        QFETCH(QVariant, stored);
        QFETCH(QString, failure);
        // A bare FieldDef: the conversion reads only its type and length.
        FieldDef field;
        field.field = "F";
        field.type = type;
        field.length = length;
        const maintenance::FieldConversion conversion = maintenance::storedFieldValue(field, value);
        QCOMPARE(conversion.failure, failure);
        // Non-null results compare as text, so a stored 12 must read back as "12".
        QCOMPARE(conversion.value.isNull(), stored.isNull());
        if (!stored.isNull())
            QCOMPARE(conversion.value.toString(), stored.toString());
    }

    void exportWritesFixedSlots()
    {
        TestTree tree;
        tree.openAsSuperUser();
        makeTestTable(tree.db());
        QTemporaryDir folder;
        DataExchange exchange(tree.db());
        // A folder given with a trailing slash works just as one without it does.
        exchange.exportText(folder.path() + "/");
        // Start and Ok each come after the table's caption and eight hyphens.
        QVERIFY(exchange.log().contains(QStringLiteral("交换测试--------Start")));
        QVERIFY(exchange.log().contains(QStringLiteral("交换测试--------Ok")));
        // NAME 11, SMALL 4, NUM 8, RATE 16, PRICE 16, DAY 20, LENTFLAG 6 (name cut to 5),
        // TAIL 5; the memo has no slot. Rows in the order of the primary index.
        const auto line = [](const QStringList &values) {
            // Slot offsets follow from these widths: NAME 0, SMALL 11, NUM 15, RATE 23, PRICE 39,
            // DAY 55, LENTFLAG 75, TAIL 81, for 86 bytes a line. Header names are cut short to
            // leave a blank, so SMALL becomes SMA in 4 bytes.
            const QList<int> widths = { 11, 4, 8, 16, 16, 20, 6, 5 };
            QString text;
            for (int i = 0; i < widths.size(); ++i)
                text += gbkPadRight(values.value(i), widths.at(i));
            // gbkPadRight pads by GBK width, so 中文书名 counts for 8 of NAME's 11 bytes.
            return toGbk(text) + "\r\n";
        };
        const QByteArray expected
            = line({ "NAME", "SMA", "NUM", "RATE", "PRICE", "DAY", "LENTF", "TAIL" })
            + line({ "Alpha", "-5", "0", "-2.5e-07", "0.05", "1999-12-31", "FALSE", "z" })
            + line({ "Blank" })
            + line({ "中文书名", "12", "-1234567", "0.1", "12.3", "2024-02-29", "TRUE", "ab" });
        // -1234567 is 8 characters, exactly its slot.
        QCOMPARE(readFile(folder.filePath("TSG_XTEST.txt")), expected);
        // Every library table is written, not only the test's own.
        QVERIFY(QFile::exists(folder.filePath("TSG_TSLT.txt")));
        // A table the dictionary lists but the library does not have is not written.
        execSql(tree.db(),
            "INSERT INTO fsysinde (Fsystem, ftable, fcname) VALUES ('TSG', 'TSG_NOTABLE', '无表')");
        // A new DataExchange, so its log holds only this run.
        DataExchange again(tree.db());
        again.exportText(folder.path());
        QVERIFY(!QFile::exists(folder.filePath("TSG_NOTABLE.txt")));
        QVERIFY(!again.log().join('\n').contains(QStringLiteral("无表")));
    }

    // The export writes most values straight from the engine's bytes; whatever is stored,
    // each line is the one the values as a query gives them make.
    void exportLinesAreThoseOfTheQueryValues()
    {
        TestTree tree;
        tree.openAsSuperUser();
        makeTestTable(tree.db());
        // SQLite keeps values of the wrong kind as they are given, so the export meets text in
        // numbers, a day of 2024-02-30, flags of 2 and 1.5, and names too long for their slots.
        const QString insert = "INSERT INTO TSG_XTEST (NAME, SMALL, NUM, RATE, PRICE, DAY, "
                               "LENTFLAG, TAIL) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
        const QList<QVariantList> rows = {
            { "12a", "7x", 2.7, "text", "3.456", "2024-02-29 08:30:00", "yes", "" },
            { "超长的中文书名一二", 123456, 123456789, -0.0, -12.345, "2024-02-30", 2, "x" },
            { "𠀀字", -1, 1e15, 1e-5, 1e14, " 2024-1-2", "0", "一二三" },
            { "plain", 0, -9, 123456789012345678.0, 0.0, "2024-12-31", 0, "abcd" },
            { "", QVariant(), QVariant(), 0.1 + 0.2, 99999999.99, "abcdefghij", 1.5, "a b" },
        };
        for (const QVariantList &row : rows)
            execSql(tree.db(), insert, row);
        const TableDef table = *Dictionary::fromDatabase(tree.db()).table("TSG_XTEST");
        const QList<ExchangeSlot> layout = maintenance::exchangeSlots(table);
        QTemporaryDir folder;
        DataExchange exchange(tree.db());
        exchange.exportTable(table, folder.filePath("x.txt"));

        // The oracle builds each line from the query's values through exchangeLine, the
        // line-by-line path, and its log collects the cuts it makes.
        DataExchange oracle(tree.db());
        QByteArray expected = toGbk(maintenance::exchangeHeader(layout)) + "\r\n";
        QSqlQuery query = execSql(tree.db(),
            "SELECT NAME, SMALL, NUM, RATE, PRICE, DAY, LENTFLAG, TAIL FROM TSG_XTEST "
            "ORDER BY NAME, rowid");
        while (query.next()) {
            QVariantList values;
            for (int i = 0; i < layout.size(); ++i)
                values << query.value(i);
            // The expected file is the header followed by the oracle's lines, in the order of the
            // query above.
            expected += oracle.exchangeLine(layout, values, table.caption) + "\r\n";
        }
        QCOMPARE(readFile(folder.filePath("x.txt")), expected);
        // The cut values logged as the line-by-line path logs them, the record written with
        // a character outside GBK (the last of eight in the file), then the table done.
        QCOMPARE(exchange.log(),
            oracle.log() << QStringLiteral(
                "交换测试--------%1的第9行：字段NAME“𠀀字”含有GBK编码以外的字符𠀀，"
                "已按GB18030编码写出，只读GBK编码的系统读不出")
                                .arg(folder.filePath("x.txt"))
                         << QStringLiteral("交换测试--------Ok"));
    }

    // A table the engine cannot read to its end is an error, not a short file reported
    // done; the file this run made goes again.
    void unreadableTableLeavesNoFile()
    {
        TestTree tree;
        tree.openAsSuperUser();
        makeTestTable(tree.db());
        // 400 rows of zero-padded names spread the table over more than two leaf pages, so a
        // middle page can be damaged while others stay readable.
        for (int i = 0; i < 400; ++i)
            execSql(tree.db(), "INSERT INTO TSG_XTEST (NAME, TAIL) VALUES (?, 'x')",
                { QStringLiteral("n%1").arg(i, 4, 10, QLatin1Char('0')) });
        // dbstat lists the table's pages; its rows are held on the leaf pages.
        const QStringList pages = stringColumn(tree.db(),
            "SELECT pageno FROM dbstat WHERE name = 'TSG_XTEST' AND pagetype = 'leaf' "
            "ORDER BY pageno");
        QVERIFY(pages.size() > 2);
        const qint64 pageSize = scalar(tree.db(), "PRAGMA page_size").toLongLong();
        // Moves any write-ahead content into the main file, so the bytes overwritten below are the
        // ones a fresh connection reads.
        checkpointIntoFile(tree.db());
        {
            QFile file(tree.db().databaseName());
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Page numbers start at 1, so page n begins at (n - 1) times the page size; the middle
            // leaf page is then filled with 0xFF.
            QVERIFY(file.seek((pages.at(pages.size() / 2).toLongLong() - 1) * pageSize));
            file.write(QByteArray(pageSize, '\xff'));
        }
        // A connection of its own, which has none of the pages in memory.
        {
            QSqlDatabase reader = openDatabaseFile("reader", tree.db().databaseName(), false);
            const TableDef table = *Dictionary::fromDatabase(reader).table("TSG_XTEST");
            QTemporaryDir folder;
            DataExchange exchange(reader);
            try {
                exchange.exportTable(table, folder.filePath("x.txt"));
                QFAIL("the damaged table was written out");
            } catch (const DbError &error) {
                // The export throws the engine's corruption error instead of writing only the rows
                // before the damaged page.
                QCOMPARE(error.engineCode(), EngineError::Corrupt);
            }
            // The partial file is removed, and nothing is logged, not even Start.
            QVERIFY(!QFile::exists(folder.filePath("x.txt")));
            QVERIFY(exchange.log().isEmpty());
        }
        // Called after the inner block closes, so every QSqlDatabase handle on the connection is
        // gone first.
        closeDatabase("reader");
    }

    void longValueIsCutAtACharacterAndLogged()
    {
        TestTree tree;
        tree.openAsSuperUser();
        DataExchange exchange(tree.db());
        // The slots are 5 and 3 bytes wide. 一二三 is six GBK bytes, so it is cut to 一二 at a
        // character boundary and padded to 5, and x is padded to 3.
        ExchangeSlot name { "NAME", "A", 5, 4 };
        ExchangeSlot tail { "TAIL", "A", 3, 2 };
        const QByteArray line = exchange.exchangeLine({ name, tail }, { "一二三", "x" }, "表");
        QCOMPARE(line, toGbk(QStringLiteral("一二 x  ")));
        // One log line for the cut NAME; the short TAIL logs nothing.
        QCOMPARE(exchange.log().size(), 1);
        QVERIFY(exchange.log().first().startsWith(QStringLiteral("表--------NAME")));
    }

    void exportThenImportKeepsEveryTable()
    {
        TestTree tree;
        tree.openAsSuperUser();
        // A sample library gives the real tables rows; TSG_TSLT must have some, or the comparison
        // would prove nothing.
        generateSampleLibrary(tree.db(), SampleLibrarySize { 30, 7, 0 });
        makeTestTable(tree.db());
        const QStringList tables = { "TSG_XTEST", "TSG_TSGC", "TSG_TXM", "TSG_TSLT", "TSG_READER" };
        QMap<QString, QList<QStringList>> before;
        for (const QString &table : tables)
            before.insert(table, rowsWithoutKey(tree.db(), table));
        QVERIFY(!before.value("TSG_TSLT").isEmpty());

        QTemporaryDir folder;
        DataExchange out(tree.db());
        out.exportText(folder.path());
        const QByteArray firstExport = readFile(folder.filePath("TSG_TSLT.txt"));
        DataExchange in(tree.db());
        QStringList asked;
        // Every answer is yes and is recorded: the import asks before emptying fields that have no
        // slot, and TSG_XTEST's NOTE must be among them.
        in.setConfirmEmptying([&asked](const QString &caption, const QStringList &fields) {
            asked << caption + ":" + fields.join(",");
            return true;
        });
        in.importText(folder.path());
        QVERIFY(asked.contains(QStringLiteral("交换测试:NOTE")));
        QVERIFY2(!in.log().join('\n').contains("Error"), qPrintable(in.log().join('\n')));
        for (const QString &table : tables) {
            // Memo and picture columns have no slot and come back empty.
            QList<QStringList> expected = before.value(table);
            // Memo and picture columns come back null, so the expected rows are rewritten that way
            // before sorting.
            for (QStringList &row : expected)
                row.replaceInStrings(QRegularExpression("^(NOTE|ZP)=.*"), "\\1=<null>");
            std::sort(expected.begin(), expected.end());
            QCOMPARE(rowsWithoutKey(tree.db(), table), expected);
        }
        // Written again, the file is byte for byte the first one.
        DataExchange again(tree.db());
        again.exportText(folder.path());
        // A second export of the imported data must equal the first byte for byte.
        QCOMPARE(readFile(folder.filePath("TSG_TSLT.txt")), firstExport);
    }

    void damagedFileLeavesTheTableAsItWas_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("line cut short") << 0;
        QTest::newRow("header of another table") << 1;
    }
    void damagedFileLeavesTheTableAsItWas()
    {
        QFETCH(int, damage);
        TestTree tree;
        tree.openAsSuperUser();
        QTemporaryDir folder;
        QList<QByteArray> lines = exportedTestTable(tree.db(), folder);
        const QString path = folder.filePath("TSG_XTEST.txt");
        if (damage == 0)
            lines[2] = lines[2].left(20) + "\r";
        else
            lines[0] = "OTHER" + lines[0].mid(5);
        writeFile(path, lines.join('\n'));
        // Taken after the file is written and before the import, so any change the import makes
        // shows.
        const auto before = dumpTable(tree.db(), "TSG_XTEST");

        DataExchange exchange(tree.db());
        exchange.importText(folder.path());
        QCOMPARE(dumpTable(tree.db(), "TSG_XTEST"), before);
        // An Error line is logged and Ok never is: the table is kept whole, never partly replaced.
        QVERIFY(exchange.log().join('\n').contains(QStringLiteral("交换测试--------Error")));
        QVERIFY(!exchange.log().contains(QStringLiteral("交换测试--------Ok")));
    }

    // A record with a value its field cannot keep as written is left out, the log naming
    // its line, the field, the value and why, and the file and count at the end; the
    // other records go in.
    void recordThatCannotBeStoredIsLoggedAndSkipped_data()
    {
        QTest::addColumn<int>("line"); // 0 is the header; 1 "Alpha", 2 "Blank", 3 "中文书名"
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("names");
        // NAME is 11 bytes wide at 0 (a 10-byte field), NUM 8 at 15, PRICE 16 at 39, DAY 20
        // at 55.
        QTest::newRow("letters in a number")
            << 1 << 15 << 8 << QByteArray("12x") << "第2行 NUM“12x”不是整数"
            << QStringList { "Blank", "中文书名" };
        QTest::newRow("money below the fen")
            << 1 << 39 << 16 << QByteArray("1.005") << "第2行 PRICE“1.005”不是精确到分的金额"
            << QStringList { "Blank", "中文书名" };
        // ABCDEFGHIJK fills all 11 bytes of the slot, leaving no blank, against a 10-byte field;
        // 中文书名甲X is 10 GBK bytes plus one.
        QTest::newRow("text filling its slot")
            << 2 << 0 << 11 << QByteArray("ABCDEFGHIJK")
            << "第3行 NAME“ABCDEFGHIJK”超过字段的长度10字节" << QStringList { "Alpha", "中文书名" };
        QTest::newRow("Chinese filling its slot")
            << 2 << 0 << 11 << toGbk(QStringLiteral("中文书名甲X"))
            << "第3行 NAME“中文书名甲X”超过字段的长度10字节" << QStringList { "Alpha", "中文书名" };
        // 2024 is a leap year, but February still has no 30th.
        QTest::newRow("no such day")
            << 3 << 55 << 20 << QByteArray("2024-02-30") << "第4行 DAY“2024-02-30”不是日期"
            << QStringList { "Alpha", "Blank" };
    }
    void recordThatCannotBeStoredIsLoggedAndSkipped()
    {
        QFETCH(int, line);
        QFETCH(int, offset);
        QFETCH(int, width);
        QFETCH(QByteArray, value);
        QFETCH(QString, error);
        QFETCH(QStringList, names);
        TestTree tree;
        tree.openAsSuperUser();
        QTemporaryDir folder;
        QList<QByteArray> lines = exportedTestTable(tree.db(), folder);
        const QString path = folder.filePath("TSG_XTEST.txt");
        // The slot is replaced in place and padded to its width, so the line's length and every
        // other slot stay where they were.
        lines[line].replace(offset, width, value + QByteArray(width - value.size(), ' '));
        writeFile(path, lines.join('\n'));
        DataExchange exchange(tree.db());
        // Yes to emptying NOTE, so the only failure left is the patched value.
        exchange.setConfirmEmptying([](const QString &, const QStringList &) { return true; });
        exchange.importText(folder.path());
        QCOMPARE(exchange.log().filter(QStringLiteral("交换测试--------")),
            (QStringList { QStringLiteral("交换测试--------Start"),
                QStringLiteral("交换测试--------Error：") + error,
                QStringLiteral("交换测试--------Error：%1中共1条记录未能存入，已存入2条").arg(path),
                QStringLiteral("交换测试--------Ok") }));
        // The refused record is the name missing from this list.
        QCOMPARE(stringColumn(tree.db(), "SELECT NAME FROM TSG_XTEST ORDER BY NAME"), names);
    }

    // A value its field keeps is stored as written: text up to its field's length however
    // it is written, blanks around it left out, and a date in the stored form as it stands.
    void valueThatFitsIsStoredAsWritten_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        // NAME is 11 bytes wide at 0 (a 10-byte field), DAY 20 at 55.
        QTest::newRow("letters filling the field")
            << 0 << 11 << QByteArray("ABCDEFGHIJ") << "NAME" << QVariant("ABCDEFGHIJ");
        QTest::newRow("Chinese filling the field")
            << 0 << 11 << toGbk(QStringLiteral("中文书名甲")) << "NAME" << QVariant("中文书名甲");
        // Tab, vertical tab and the ideographic space U+3000 around a value are trimmed as blanks
        // are.
        QTest::newRow("tab and vertical tab around letters")
            << 0 << 11 << QByteArray("\tA B\v") << "NAME" << QVariant("A B");
        QTest::newRow("ideographic space before Chinese")
            << 0 << 11 << toGbk(QStringLiteral("\u3000中文")) << "NAME" << QVariant("中文");
        // DAY is stored as text in the form written, and a midnight time is dropped.
        QTest::newRow("a date") << 55 << 20 << QByteArray("2024-02-29") << "DAY"
                                << QVariant("2024-02-29");
        QTest::newRow("a date at midnight")
            << 55 << 20 << QByteArray("2024-02-29 00:00:00") << "DAY" << QVariant("2024-02-29");
    }
    void valueThatFitsIsStoredAsWritten()
    {
        QFETCH(int, offset);
        QFETCH(int, width);
        QFETCH(QByteArray, value);
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        TestTree tree;
        tree.openAsSuperUser();
        QTemporaryDir folder;
        QList<QByteArray> lines = exportedTestTable(tree.db(), folder);
        // lines[1] is the Alpha record, which the import writes first, so it has the smallest
        // rowid read below.
        lines[1].replace(offset, width, value + QByteArray(width - value.size(), ' '));
        writeFile(folder.filePath("TSG_XTEST.txt"), lines.join('\n'));
        DataExchange exchange(tree.db());
        exchange.setConfirmEmptying([](const QString &, const QStringList &) { return true; });
        exchange.importText(folder.path());
        QCOMPARE(exchange.log().last(), QStringLiteral("交换测试--------Ok"));
        const QVariant first = scalar(tree.db(),
            QStringLiteral("SELECT %1 FROM TSG_XTEST ORDER BY rowid LIMIT 1").arg(column));
        QCOMPARE(first.toString(), stored.toString());
        // Both NAME and DAY values must land as SQLite text, not converted to another type.
        QCOMPARE(scalar(tree.db(),
                     QStringLiteral("SELECT typeof(%1) FROM TSG_XTEST ORDER BY rowid LIMIT 1")
                         .arg(column))
                     .toString(),
            QStringLiteral("text"));
    }

    // Bytes that are not GBK text are never stored as other characters: the table keeps
    // its rows and the log names the file, the field, the first record and the count.
    // Sound GBK and GB18030 text goes in as it is.
    void textValuesAreGbkOrTheTableIsKept_data()
    {
        QTest::addColumn<QList<int>>("lines"); // the records (1-based) whose slot is replaced
        QTest::addColumn<QList<int>>("offsets"); // where each slot starts in its line
        QTest::addColumn<QList<QByteArray>>("values"); // the slot's bytes, padded here
        QTest::addColumn<QStringList>("log"); // "%1" the file
        QTest::addColumn<QString>("names"); // NAME, TAIL of the rows after it; empty: kept
        // Conversion failures are logged with an ASCII colon and a blank after Error, while the
        // record refusals above use a full-width colon; the comparison is exact, so the difference
        // matters.
        const QString start = "交换测试--------Start";
        // NAME is 11 bytes wide at 0, TAIL 5 at 81; record 2 is "Blank".
        QTest::newRow("0xFF bytes before Chinese in a name")
            << QList<int> { 2 } << QList<int> { 0 }
            << QList<QByteArray> { "\xff\xff" + toGbk(QStringLiteral("中文")) }
            << QStringList { start,
                   "交换测试--------Error: %1的字段NAME，第2条记录：“\\xFF\\xFF中文”中有不是GBK"
                   "编码的字节；共1条记录不能转换",
                   "交换测试--------Error: 共1条记录有不能转换的值，数据表未改动" }
            << QString();
        // NAME of record 2 and TAIL of records 1 and 3: each field is named with its first bad
        // record and its own count, then comes a total of three, and the table is not touched.
        QTest::newRow("two fields of three records")
            << QList<int> { 2, 1, 3 } << QList<int> { 0, 81, 81 }
            << QList<QByteArray> { "\xff\xff" + toGbk(QStringLiteral("中文")), "ab\x81",
                   "\x81\x30" }
            << QStringList { start,
                   "交换测试--------Error: %1的字段NAME，第2条记录：“\\xFF\\xFF中文”中有不是GBK"
                   "编码的字节；共1条记录不能转换",
                   "交换测试--------Error: %1的字段TAIL，第1条记录：“ab\\x81”中有不是GBK编码的"
                   "字节；共2条记录不能转换",
                   "交换测试--------Error: 共3条记录有不能转换的值，数据表未改动" }
            << QString();
        // A GB18030 character beyond GBK, U+20000, is accepted from a text file; the expected rows
        // list NAME and TAIL in name order.
        QTest::newRow("GBK and a GB18030 character")
            << QList<int> { 2 } << QList<int> { 0 }
            << QList<QByteArray> { toGbk(QStringLiteral("中\U00020000")) }
            << QStringList { start, "交换测试--------Ok" }
            << QStringLiteral("Alpha,z|中文书名,ab|中\U00020000,<null>");
    }
    void textValuesAreGbkOrTheTableIsKept()
    {
        QFETCH(QList<int>, lines);
        QFETCH(QList<int>, offsets);
        QFETCH(QList<QByteArray>, values);
        QFETCH(QStringList, log);
        QFETCH(QString, names);
        TestTree tree;
        tree.openAsSuperUser();
        QTemporaryDir folder;
        QList<QByteArray> fileLines = exportedTestTable(tree.db(), folder);
        const QString path = folder.filePath("TSG_XTEST.txt");
        for (int i = 0; i < lines.size(); ++i) {
            // Offset 0 is NAME's 11-byte slot, and the only other offset used here is TAIL's 5.
            const int width = offsets.at(i) == 0 ? 11 : 5;
            QByteArray slot = values.at(i);
            slot.append(width - slot.size(), ' ');
            fileLines[lines.at(i)].replace(offsets.at(i), width, slot);
        }
        writeFile(path, fileLines.join('\n'));
        const auto before = dumpTable(tree.db(), "TSG_XTEST");

        DataExchange exchange(tree.db());
        exchange.setConfirmEmptying([](const QString &, const QStringList &) { return true; });
        exchange.importText(folder.path());
        // Every table of the library was written and goes back in; this one is the test's.
        QCOMPARE(exchange.log().filter(QStringLiteral("交换测试--------")),
            log.replaceInStrings("%1", path));
        // An empty names value means the table must be exactly as it was.
        if (names.isEmpty()) {
            QCOMPARE(dumpTable(tree.db(), "TSG_XTEST"), before);
            return;
        }
        QStringList stored;
        for (const QStringList &row :
            rows(tree.db(), "SELECT NAME, TAIL FROM TSG_XTEST ORDER BY NAME"))
            stored << row.join(',');
        QCOMPARE(stored.join('|'), names);
    }

    // A key the file holds twice is named by the lines of both records, past blank lines,
    // refused records, and the rows another key cancelled before.
    void keysHeldTwiceAreNamedByTheirLines_data()
    {
        QTest::addColumn<QStringList>("records"); // NAME/CODE; "" an empty line
        QTest::addColumn<QStringList>("log"); // after "键测试--------"; "%1" the file
        QTest::addColumn<QString>("stored"); // NAME/CODE
        QTest::newRow("past empty lines and refused records")
            << QStringList { "ABCDEFGHIJK/1", "", "A/1", "B/2", "", "A/3", "A/4" }
            << QStringList { "Start", "Error：第2行 NAME“ABCDEFGHIJK”超过字段的长度10字节",
                   "Error：%1的第7行：关键字段NAME的值“A”与第4行重复，这条记录未存入",
                   "Error：%1的第8行：关键字段NAME的值“A”与第4行重复，这条记录未存入",
                   "Error：%1中共3条记录未能存入，已存入2条", "Ok" }
            << "A/1|B/2";
        QTest::newRow("a second key after the rows the first cancelled")
            << QStringList { "A/1", "B/2", "A/3", "C/3", "D/2" }
            << QStringList { "Start",
                   "Error：%1的第4行：关键字段NAME的值“A”与第2行重复，这条记录未存入",
                   "Error：%1的第6行：关键字段CODE的值“2”与第3行重复，这条记录未存入",
                   "Error：%1中共2条记录未能存入，已存入3条", "Ok" }
            << "A/1|B/2|C/3";
    }
    void keysHeldTwiceAreNamedByTheirLines()
    {
        QFETCH(QStringList, records);
        QFETCH(QStringList, log);
        QFETCH(QString, stored);
        TestTree tree;
        tree.openAsSuperUser();
        // A second table with two unique keys, NAME and CODE, so that duplicates of each can be
        // tested.
        execSql(tree.db(),
            "INSERT INTO fsysinde (Fsystem, ftable, fcname, findex1, findex2) "
            "VALUES ('TSG', 'TSG_XKEYS', '键测试', '!NAME', '!CODE')");
        int key = 900100;
        // NAME is 10 bytes and CODE 4; their slots are one byte wider, 11 and 5, and the records
        // below are padded to match.
        for (const char *field : { "NAME", "CODE" })
            execSql(tree.db(),
                "INSERT INTO fsysdata (KEY, Fsystem, Ftable, Ffield, Ftype, Flength, Fdec, "
                "Fcname) VALUES (?, 'TSG', 'TSG_XKEYS', ?, 'A', ?, 0, ?)",
                { key++, field, QByteArray(field) == "NAME" ? 10 : 4, field });
        const TableDef table = *Dictionary::fromDatabase(tree.db()).table("TSG_XKEYS");
        createTable(tree.db(), table);
        QByteArray file = toGbk(maintenance::exchangeHeader(maintenance::exchangeSlots(table)));
        for (const QString &record : records) {
            file += "\r\n";
            // An empty record adds only the line end, making a blank line that the import must
            // count and skip.
            if (!record.isEmpty())
                file += record.section('/', 0, 0).leftJustified(11).toLatin1()
                    + record.section('/', 1).leftJustified(5).toLatin1();
        }
        QTemporaryDir folder;
        const QString path = folder.filePath("TSG_XKEYS.txt");
        // A final CR LF ends the last record.
        writeFile(path, file + "\r\n");

        compareTextImportLog(tree.db(), folder, QStringLiteral("键测试"), log, path);
        QCOMPARE(scalar(tree.db(),
                     "SELECT group_concat(NAME || '/' || CODE, '|') FROM "
                     "(SELECT * FROM TSG_XKEYS ORDER BY NAME)")
                     .toString(),
            stored);
    }

    // Reader files of other programs: a card twice cancels the later record alone, named
    // with the file, its line and the card; a UTF-8 file arrives as written; a file of
    // both encodings is refused, never stored as other characters.
    void readerTextFilesArriveExactlyOrAreNamed_data()
    {
        QTest::addColumn<QList<QStringList>>("readers"); // ZJNO, READNAME, BMNAME
        QTest::addColumn<QByteArray>("encoding"); // of each line: 'G' GBK, 'U' UTF-8
        QTest::addColumn<QStringList>("log"); // after "读者--------"; "%1" the file
        QTest::addColumn<QString>("stored"); // ZJNO/READNAME/BMNAME; empty: the table kept
        const QList<QStringList> twice { { "0001", "张三", "计算机系" }, { "0002", "李四", "" },
            { "0001", "王五", "中文系" }, { "0003", "赵六", "" } };
        // Only the later 王五 is cancelled, so 0001 keeps 张三.
        QTest::newRow("a card twice") << twice << QByteArray("GGGG")
                                      << QStringList { "Start",
                                             "Error：%1的第4行：关键字段ZJNO的值“0001”与第2行重复，"
                                             "这条记录未存入",
                                             "Error：%1中共1条记录未能存入，已存入3条", "Ok" }
                                      << "0001/张三/计算机系|0002/李四/|0003/赵六/";
        // The same file in UTF-8 is recognized and read as UTF-8, noted once in the log, with the
        // same handling of the duplicate.
        QTest::newRow("a card twice, UTF-8")
            << twice << QByteArray("UUUU")
            << QStringList { "Start", "%1是UTF-8编码的文件，按UTF-8读入",
                   "Error：%1的第4行：关键字段ZJNO的值“0001”与第2行重复，这条记录未存入",
                   "Error：%1中共1条记录未能存入，已存入3条", "Ok" }
            << "0001/张三/计算机系|0002/李四/|0003/赵六/";
        // Short UTF-8 Chinese whose GBK reading is text too ("寮犱笁"): the operator is asked.
        QTest::newRow("UTF-8, asked")
            << QList<QStringList> { { "0001", "张三", "计算机系" }, { "0002", "Ann", "" } }
            << QByteArray("UU")
            << QStringList { "Start",
                   "文件“%1”第 2 行既可读作GBK编码（“寮犱笁”），也可读作UTF-8编码（“张三”），"
                   "操作员选定按UTF-8编码读入",
                   "Ok" }
            << "0001/张三/计算机系|0002/Ann/";
        // A line of a GBK file is refused where its GBK reading is no text (红与黑 in UTF-8
        // ends in a byte that starts a character the line end cuts), and named as UTF-8.
        QTest::newRow("a UTF-8 line in a GBK file")
            << QList<QStringList> { { "0001", "张三", "" }, { "0002", "红与黑", "" } }
            << QByteArray("GU")
            << QStringList { "Start",
                   "Error: %1的字段READNAME，第2条记录：“红与黑”是UTF-8编码，文件的其他行是GBK"
                   "编码；共1条记录不能转换",
                   "Error: 共1条记录有不能转换的值，数据表未改动" }
            << "";
        // The whole file decides: a file of both is GBK, its UTF-8 line named.
        QTest::newRow("a GBK line in a UTF-8 file")
            << QList<QStringList> { { "0001", "红与黑", "" }, { "0002", "李四", "" } }
            << QByteArray("UG")
            << QStringList { "Start",
                   "Error: %1的字段READNAME，第1条记录：“红与黑”是UTF-8编码，文件的其他行是GBK"
                   "编码；共1条记录不能转换",
                   "Error: 共1条记录有不能转换的值，数据表未改动" }
            << "";
        // Two-byte UTF-8 letters are valid GBK too: the file as a whole tells. "À" is no
        // common Chinese in GBK, and there are letters enough to show UTF-8.
        QTest::newRow("Latin accents, UTF-8")
            << QList<QStringList> { { "0001", "José", "" }, { "0002", "Zoë Müller", "" },
                   { "0003", "À rebours", "" } }
            << QByteArray("UUU")
            << QStringList { "Start", "%1是UTF-8编码的文件，按UTF-8读入", "Ok" }
            << "0001/José/|0002/Zoë Müller/|0003/À rebours/";
        // Cyrillic letters of two bytes read in GBK as a run of Chinese characters: both
        // readings are text, and the operator reads the file as UTF-8.
        QTest::newRow("Cyrillic, UTF-8, asked")
            << QList<QStringList> { { "0001", "Толстой", "" } } << QByteArray("U")
            << QStringList { "Start",
                   "文件“%1”第 2 行既可读作GBK编码（“孝芯谢褋褌芯泄”），也可读作UTF-8编码"
                   "（“Толстой”），操作员选定按UTF-8编码读入",
                   "Ok" }
            << "0001/Толстой/";
        // Cyrillic in code page 1251 is neither GBK nor UTF-8 throughout, so it is refused with
        // the bytes GBK cannot read shown escaped, and the table is kept.
        QTest::newRow("Cyrillic, code page 1251")
            << QList<QStringList> { { "0001", "Толстой", "" } } << QByteArray("C")
            << QStringList { "Start",
                   "Error: %1的字段READNAME，第1条记录：“翌腭蝾\\xE9”中有不是GBK编码的字节；"
                   "共1条记录不能转换",
                   "Error: 共1条记录有不能转换的值，数据表未改动" }
            << "";
        // Two GBK lines: neither a question nor a UTF-8 note is expected.
        QTest::newRow("GBK, 联通 first")
            << QList<QStringList> { { "0001", "联通", "" }, { "0002", "图书", "" } }
            << QByteArray("GG") << QStringList { "Start", "Ok" } << "0001/联通/|0002/图书/";
        // "为学" in GBK is valid UTF-8 ("Ϊѧ"): the next line is not.
        QTest::newRow("GBK, its first line valid UTF-8")
            << QList<QStringList> { { "0001", "为学", "" }, { "0002", "中文", "" } }
            << QByteArray("GG") << QStringList { "Start", "Ok" } << "0001/为学/|0002/中文/";
    }
    // CR LF, LF and CR each end a line, and a byte-order mark is no part of the header.
    void lineEndsAndByteOrderMarks_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::addColumn<bool>("mark");
        // A CR alone and an LF alone each end a line; readerTextFile writes CR LF, and the test
        // swaps in the other endings.
        QTest::newRow("GBK, CR alone") << QByteArray("GG") << QByteArray("\r") << false;
        QTest::newRow("GBK, LF") << QByteArray("GG") << QByteArray("\n") << false;
        // The UTF-8 byte-order mark EF BB BF before the header must not break the header
        // comparison.
        QTest::newRow("UTF-8 with its mark, CR LF")
            << QByteArray("UU") << QByteArray("\r\n") << true;
        QTest::newRow("UTF-8 with its mark, CR alone")
            << QByteArray("UU") << QByteArray("\r") << true;
    }
    void lineEndsAndByteOrderMarks()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, lineEnd);
        QFETCH(bool, mark);
        TestTree tree;
        tree.openAsSuperUser();
        makeReaders(tree.db());
        QTemporaryDir folder;
        const QString path = folder.filePath("TSG_READER.txt");
        // José and 计算机系 are in one file, so the file's encoding decides how both are read.
        QByteArray file = readerTextFile(
            tree.db(), { { "0001", "José", "计算机系" }, { "0002", "张三", "" } }, encoding);
        // Every CR LF is replaced, the last one included.
        file.replace("\r\n", lineEnd);
        writeFile(path, (mark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + file);

        DataExchange exchange(tree.db());
        exchange.importText(folder.path());
        QCOMPARE(exchange.log().last(), QStringLiteral("读者--------Ok"));
        // Compared in hex, so the stored bytes must be exactly the UTF-8 of the text.
        QCOMPARE(stringColumn(tree.db(),
                     "SELECT hex(ZJNO || '/' || READNAME || '/' || IFNULL(BMNAME, '')) "
                     "FROM TSG_READER ORDER BY ZJNO"),
            (QStringList { QString::fromLatin1(
                               QStringLiteral("0001/José/计算机系").toUtf8().toHex().toUpper()),
                QString::fromLatin1(QStringLiteral("0002/张三/").toUtf8().toHex().toUpper()) }));
    }

    // A header that is not the table's is refused naming the first slot that differs.
    void wrongHeaderNamesItsSlot()
    {
        TestTree tree;
        tree.openAsSuperUser();
        makeReaders(tree.db());
        QTemporaryDir folder;
        const QString path = folder.filePath("TSG_READER.txt");
        QByteArray file = readerTextFile(tree.db(), { { "0001", "张三", "" } }, "G");
        const qsizetype at = file.indexOf("READNAME");
        // READNAME becomes READNAM plus a blank: the width is the same, so only the name differs,
        // and the log gives its 1-based byte position, at + 1.
        file.replace(at, 8, "READNAM ");
        writeFile(path, file);
        const auto before = dumpTable(tree.db(), "TSG_READER");
        DataExchange exchange(tree.db());
        exchange.importText(folder.path());
        QCOMPARE(exchange.log().filter(QStringLiteral("读者--------")),
            (QStringList { "读者--------Start",
                QStringLiteral("读者--------Error: 文件的标题行与数据表的字段不符（第%1字节起应为"
                               "字段READNAME，文件中是“READNAM”），数据表未改动")
                    .arg(at + 1) }));
        QCOMPARE(dumpTable(tree.db(), "TSG_READER"), before);
    }

    // A line break in a value would split its record: it is written as a blank and named,
    // and the file reads back whole.
    void exportNamesLineBreaks()
    {
        TestTree tree;
        tree.openAsSuperUser();
        makeReaders(tree.db());
        // READNAME gets a CR LF inside and an LF at its end.
        execSql(tree.db(), "UPDATE TSG_READER SET READNAME = ? WHERE ZJNO = 'A2'",
            { QStringLiteral("李\r\n四\n") });
        QTemporaryDir folder;
        DataExchange exchange(tree.db());
        exchange.exportText(folder.path());
        const QString path = folder.filePath("TSG_READER.txt");
        QCOMPARE(exchange.log().filter(QStringLiteral("读者--------")),
            (QStringList { "读者--------Start",
                QStringLiteral("读者--------%1的第3行：字段READNAME“李\\r\\n四\\n”中的换行已写成"
                               "空格（文件一行一条记录），导入时读作空格")
                    .arg(path),
                "读者--------Ok" }));
        // Four LFs: one for the header and one for each of the three records, with no extra line
        // from the value.
        QCOMPARE(readFile(path).count('\n'), 4);
        execSql(tree.db(), "DELETE FROM TSG_READER");
        DataExchange back(tree.db());
        back.importText(folder.path());
        QCOMPARE(back.log().filter(QStringLiteral("读者--------")).last(),
            QStringLiteral("读者--------Ok"));
        // Each break byte became a blank: CR LF gives the two blanks inside, and the trailing LF's
        // blank is dropped on import as surrounding space.
        QCOMPARE(scalar(tree.db(), "SELECT READNAME FROM TSG_READER WHERE ZJNO = 'A2'").toString(),
            QStringLiteral("李  四"));
        QCOMPARE(scalar(tree.db(), "SELECT COUNT(*) FROM TSG_READER").toInt(), 3);
    }

    void readerTextFilesArriveExactlyOrAreNamed()
    {
        QFETCH(QList<QStringList>, readers);
        QFETCH(QByteArray, encoding);
        QFETCH(QStringList, log);
        QFETCH(QString, stored);
        TestTree tree;
        tree.openAsSuperUser();
        makeReaders(tree.db());
        QTemporaryDir folder;
        const QString path = folder.filePath("TSG_READER.txt");
        writeFile(path, readerTextFile(tree.db(), readers, encoding));
        const auto before = dumpTable(tree.db(), "TSG_READER");

        ScriptedInteraction interaction;
        // Rows whose tag ends in ", asked" expect one question; the scripted answer No selects
        // UTF-8, as the expected log of those rows shows.
        const bool asked = QByteArray(QTest::currentDataTag()).endsWith(", asked");
        if (asked)
            interaction.answer(QMessageBox::No);
        compareTextImportLog(tree.db(), folder, QStringLiteral("读者"), log, path);
        // Any other row must raise no prompt.
        QCOMPARE(interaction.prompts().size(), asked ? 1 : 0);
        // An empty stored value means the whole file was refused.
        if (stored.isEmpty()) {
            QCOMPARE(dumpTable(tree.db(), "TSG_READER"), before);
            return;
        }
        QCOMPARE(scalar(tree.db(),
                     "SELECT group_concat(ZJNO || '/' || READNAME || '/' || IFNULL(BMNAME, ''), "
                     "'|') FROM (SELECT * FROM TSG_READER ORDER BY ZJNO)")
                     .toString(),
            stored);
    }

    // Characters GBK cannot hold are written in GB18030, as the CNMARC export writes them;
    // the log names each record so, for a reader that knows only GBK cannot read them.
    void exportNamesCharactersOutsideGbk()
    {
        TestTree tree;
        tree.openAsSuperUser();
        makeReaders(tree.db());
        // 𠀀 and 😀 lie outside GBK, while 王 and 中文系 are within it.
        execSql(tree.db(),
            "UPDATE TSG_READER SET READNAME = '王𠀀😀𠀀', BMNAME = '中文系' WHERE ZJNO = 'A2'");
        QTemporaryDir folder;
        DataExchange exchange(tree.db());
        exchange.exportText(folder.path());
        const QString path = folder.filePath("TSG_READER.txt");
        QCOMPARE(exchange.log().filter(QStringLiteral("读者--------")),
            (QStringList { "读者--------Start",
                QStringLiteral(
                    "读者--------%1的第3行：字段READNAME“王𠀀😀𠀀”含有GBK编码以外的字符𠀀😀，"
                    "已按GB18030编码写出，只读GBK编码的系统读不出")
                    .arg(path),
                "读者--------Ok" }));
        // The file reads back exactly.
        execSql(tree.db(), "DELETE FROM TSG_READER");
        DataExchange back(tree.db());
        back.importText(folder.path());
        // The GB18030 bytes read back as the same characters.
        QCOMPARE(scalar(tree.db(), "SELECT READNAME FROM TSG_READER WHERE ZJNO = 'A2'").toString(),
            QStringLiteral("王𠀀😀𠀀"));
    }

    void importsDbaseByNameOrElseByPosition()
    {
        // Skips unless python3 has the dbf module, which writes the files.
        LECTORA_REQUIRE_PYTHON_MODULE("dbf");
        TestTree tree;
        tree.openAsSuperUser();
        makeTestTable(tree.db());
        QTemporaryDir folder;
        // Columns in another order and case. "SMALLX" stands where SMALL stands but is no
        // field: with names to go by it is left out, never put in by its position.
        const QString script = R"PY(
import datetime, sys, warnings
warnings.simplefilter('ignore')
import dbf
t = dbf.Table(sys.argv[1] + '/tsg_xtest.dbf',
    'name C(10); smallx N(4,0); day D; price N(10,2); lentflag L; note M; tail C(4); extra C(3)',
    dbf_type='db3', codepage='cp936')
t.open(dbf.READ_WRITE)
t.append(('图书甲', 7, datetime.date(2001, 2, 3), 9.99, True, '备注', 'ab', 'x'))
t.append(('Beta', None, None, None, False, '', '', ''))
t.close()
o = dbf.Table(sys.argv[1] + '/other/tsg_xtest.dbf', 'f1 C(10); f2 N(4,0); f3 N(8,0)',
    dbf_type='db3', codepage='cp936')
o.open(dbf.READ_WRITE)
o.append(('按位置', 12, 345))
o.close()
)PY";
        // The other folder holds a second tsg_xtest.dbf, used for the positional case.
        QVERIFY(QDir(folder.path()).mkdir("other"));
        const QString failure = runPython(script, folder.path());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        DataExchange exchange(tree.db());
        QStringList questions;
        // Every question is recorded and answered yes.
        const auto yes = [&questions](const QString &question) {
            questions << question;
            return true;
        };
        exchange.setConfirm(yes);
        exchange.importDbase(folder.path());
        const QStringList log = exchange.log();
        // dBASE imports log start and ok in lower case, unlike the text import's Start and Ok.
        QVERIFY2(log.contains(QStringLiteral("交换测试--------ok")), qPrintable(log.join('\n')));
        // One question comes before the table is changed. It lists the unmatched columns SMALLX
        // and EXTRA, and the fields with data that would be emptied: SMALL, NUM and RATE have
        // values from makeTestRows. The lower-case column names still match their fields.
        QCOMPARE(questions,
            QStringList {
                QStringLiteral("“交换测试”的文件%1中，列SMALLX、EXTRA在表中没有对应的字段，"
                               "不会转换；字段SMALL、NUM、RATE中有数据，文件中没有对应的"
                               "列，转换后将被清空。是否仍然转换这个表？")
                    .arg(QDir(folder.path()).filePath("tsg_xtest.dbf")) });
        QVERIFY(log.contains(QStringLiteral("交换测试--------start")));
        QVERIFY(log.contains(QStringLiteral("交换测试--------SMALLX 无对应字段，未转换")));
        QVERIFY(log.contains(QStringLiteral("交换测试--------EXTRA 无对应字段，未转换")));
        // Since some names match, nothing is matched by position.
        QVERIFY(log.filter(QStringLiteral("按位置对应")).isEmpty());
        QSqlQuery query = execSql(tree.db(), "SELECT * FROM TSG_XTEST ORDER BY NAME");
        QVERIFY(query.next());
        // The file's two rows replace the table's three, and Beta sorts before 图书甲.
        QCOMPARE(query.value("NAME").toString(), QStringLiteral("Beta"));
        // SMALL is null in both rows: SMALLX's 7 was not put in by position.
        QVERIFY(query.value("SMALL").isNull());
        QVERIFY(query.value("DAY").isNull());
        // A false logical is stored as 0, not null.
        QCOMPARE(query.value("LENTFLAG").toInt(), 0);
        QVERIFY(query.next());
        QCOMPARE(query.value("NAME").toString(), QStringLiteral("图书甲"));
        QVERIFY(query.value("SMALL").isNull());
        QCOMPARE(query.value("DAY").toString(), QStringLiteral("2001-02-03"));
        QCOMPARE(query.value("PRICE").toDouble(), 9.99);
        QCOMPARE(query.value("LENTFLAG").toInt(), 1);
        QCOMPARE(query.value("NOTE").toString(), QStringLiteral("备注"));
        QCOMPARE(query.value("TAIL").toString(), QStringLiteral("ab"));
        QVERIFY(!query.next());

        // A file none of whose names is a field's goes by position.
        DataExchange other(tree.db());
        other.setConfirm(yes);
        other.importDbase(folder.filePath("other"));
        // No name matches, so F1, F2 and F3 take the fields that follow the key Mey in order:
        // NAME, SMALL and NUM. The log names the pairing.
        QVERIFY(other.log().contains(QStringLiteral("交换测试--------F2 按位置对应 SMALL")));
        // The positional file's single row replaces the two rows that were there before.
        QCOMPARE(rows(tree.db(), "SELECT NAME, SMALL, NUM FROM TSG_XTEST"),
            QList<QStringList>({ { "按位置", "12", "345" } }));
    }

    // A dBASE file of readers as another system or a damaged disk leaves it: each value
    // arrives exactly, or the table keeps its rows and the log names the file, the field,
    // the first record and the count.
    void dbaseReadersExactlyOrNotAtAll_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("offsets"); // bytes changed after writing
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("log"); // "%1" the file
        QTest::addColumn<QString>("flags"); // ICTF by card, "-" for null; empty: refused
        QTest::addColumn<QString>("codePage"); // as python-dbf takes it
        QTest::addColumn<QString>("stored"); // ZJNO/READNAME/YXNO by card; empty: unchecked
        // Each spec begins with the card and name columns; row is a python expression in the
        // record number i.
        const QString names = "ZJNO C(25); READNAME C(20); ";
        const QString gbk = "'cp936'";
        const QString start = "读者--------start";
        const QStringList done { start, "读者--------ok" };
        // A refusal logs start, then the first bad record of the first failing field with that
        // field's count, then the total, and no ok.
        auto refused = [&](const QString &first, int records) {
            return QStringList { start, "读者--------Error: %1的" + first,
                QStringLiteral("读者--------Error: 共%1条记录有不能转换的值，数据表未改动")
                    .arg(records) };
        };
        // 'FT'[i // 20] gives F for records 0 to 19 and T for 20 to 39, so twenty 0 flags then
        // twenty 1, read from a text column into the logical ICTF.
        QTest::newRow("text flags into a logical field")
            << names + "ICTF C(1)"
            << "('%08d' % i, '读者%d' % i, 'FT'[i // 20])" << 40 << QList<int>() << QByteArray()
            << done << QString(20, '0') + QString(20, '1') << gbk << QString();
        // 'ftYyNn '[i] over seven records: f gives 0; t, Y and y give 1; N and n give 0; the blank
        // gives null. That makes 011100-.
        QTest::newRow("flags in either case, and blank")
            << names + "ICTF C(1)"
            << "('%08d' % i, '读者%d' % i, 'ftYyNn '[i])" << 7 << QList<int>() << QByteArray()
            << done << "011100-" << gbk << QString();
        // X is at records 2 and 30; the log names the third record, counting from 1, and gives a
        // count of 2.
        QTest::newRow("a flag that is no flag")
            << names + "ICTF C(1)"
            << "('%08d' % i, '读者%d' % i, 'X' if i in (2, 30) else 'F')" << 40 << QList<int>()
            << QByteArray()
            << refused("字段ICTF，第3条记录：“X”不是逻辑值（T、F、Y、N）；共2条记录不能转换", 2)
            << "" << gbk << QString();
        // YJYJ is written as text and then has its type byte set to N, so 12a sits in a numeric
        // column; record i = 5 is the sixth.
        QTest::newRow("letters in a number column")
            << names + "YJYJ C(10)"
            << "('%08d' % i, '读者%d' % i, '12a' if i == 5 else '%d.50' % i)" << 40
            << QList<int> { typeByte(2) } << QByteArray("N")
            << refused("字段YJYJ，第6条记录：“12a”不是数字；共1条记录不能转换", 1) << "" << gbk
            << QString();
        // SENDDATE is written as C(8) and retyped D; 2001023 is seven characters, padded with a
        // blank to the field's eight.
        QTest::newRow("a date of the wrong length")
            << names + "SENDDATE C(8)"
            << "('%08d' % i, '读者%d' % i, '2001023' if i == 7 else '20010203')" << 40
            << QList<int> { typeByte(2) } << QByteArray("D")
            << refused("字段SENDDATE，第8条记录：“2001023 ”不是日期；共1条记录不能转换", 1) << ""
            << gbk << QString();
        // Records 0, 1 and 2 hold 1.235, three decimals where a fen allows two.
        QTest::newRow("money below the fen")
            << names + "YJYJ N(10,3)"
            << "('%08d' % i, '读者%d' % i, 1.235 if i < 3 else 2.5)" << 40 << QList<int>()
            << QByteArray()
            << refused("字段YJYJ，第1条记录：“1.235”不是精确到分的金额；共3条记录不能转换", 3) << ""
            << gbk << QString();
        // The file's READNAME is 30 wide; 读者 plus nine more characters is 22 GBK bytes, over the
        // field's 20.
        QTest::newRow("a name longer than its field")
            << "ZJNO C(25); READNAME C(30)"
            << "('%08d' % i, '读者甲乙丙丁戊己庚辛壬' if i == 3 else '读者')" << 40 << QList<int>()
            << QByteArray()
            << refused("字段READNAME，第4条记录：“读者甲乙丙丁戊己庚辛壬”超过字段的长度20字节；"
                       "共1条记录不能转换",
                   1)
            << "" << gbk << QString();
        // ZJNO's type byte is set to D while its length stays 25; the file is refused before any
        // record is read, so no total is logged.
        QTest::newRow("card numbers declared a date")
            << names + "ICTF L"
            << "('%08d' % i, '读者%d' % i, True)" << 40 << QList<int> { typeByte(0) }
            << QByteArray("D")
            << QStringList { start,
                   "读者--------Error: dBASE表%1的字段ZJNO是D型，长25字节；这种字段长8字节" }
            << "" << gbk << QString();
        // The second byte of the first column's name becomes #, so ZJNO reads Z#NO and the key
        // column is missing.
        QTest::newRow("a damaged key column name")
            << names + "ICTF L"
            << "('%08d' % i, '读者%d' % i, True)" << 40 << QList<int> { nameByte(0, 1) }
            << QByteArray("#")
            << QStringList { start,
                   "读者--------Error: %1中没有关键字段ZJNO的列（列Z#NO在表中没有对应的字段），"
                   "数据表未改动" }
            << "" << gbk << QString();
        // The text is read in the code page the file names (header byte 29), or refused.
        const QString readers = names + "ICTF C(1)";
        // Four names that the GBK and Big5 rows below must both read back exactly as written.
        const QString chinese = "('%08d' % i, ['中文', '陳大文', '書館', '資料'][i], 'T')";
        // Byte 29 is cleared: with no code page named, the text is read as GBK.
        QTest::newRow("no code page mark: GBK")
            << readers << chinese << 4 << QList<int> { 29 } << QByteArray(1, '\0') << done << "1111"
            << gbk << "00000000/中文/-|00000001/陳大文/-|00000002/書館/-|00000003/資料/-";
        // For the other rows, python-dbf sets byte 29 from codePage.
        QTest::newRow("GBK mark 0x7A")
            << readers << chinese << 4 << QList<int>() << QByteArray() << done << "1111"
            << "0x7A"
            << "00000000/中文/-|00000001/陳大文/-|00000002/書館/-|00000003/資料/-";
        QTest::newRow("Big5 mark 0x78")
            << readers << chinese << 4 << QList<int>() << QByteArray() << done << "1111"
            << "0x78"
            << "00000000/中文/-|00000001/陳大文/-|00000002/書館/-|00000003/資料/-";
        QTest::newRow("cp1252 mark 0x03")
            << readers << "('%08d' % i, ['Séverine', 'Renée', 'Jürgen'][i], 'T')" << 3
            << QList<int>() << QByteArray() << done << "111"
            << "0x03"
            << "00000000/Séverine/-|00000001/Renée/-|00000002/Jürgen/-";
        // 0xE6 is the micro sign of this page, which the platform's table reads as mu.
        QTest::newRow("cp437 mark 0x01")
            << readers << "('%08d' % i, ['Jürgen', 'Ñandú', '5µm'][i], 'T')" << 3 << QList<int>()
            << QByteArray() << done << "111"
            << "0x01"
            << "00000000/Jürgen/-|00000001/Ñandú/-|00000002/5µm/-";
        // A mark the import does not know refuses the file before any record is read.
        QTest::newRow("an unknown mark")
            << readers << chinese << 4 << QList<int> { 29 } << QByteArray("\xEE")
            << QStringList { start,
                   "读者--------Error: "
                   "dBASE表%1的代码页标记0xEE不是已知的代码页，不能读出其中的文字" }
            << "" << gbk << QString();
        // Code page 932 is recognized from its mark but refused, because it cannot be read
        // exactly.
        QTest::newRow("a code page not read exactly")
            << readers << "('%08d' % i, 'カナ', 'T')" << 2 << QList<int>() << QByteArray()
            << QStringList { start,
                   "读者--------Error: dBASE表%1的文字是代码页932（标记0x7B），"
                   "本程序不能准确读出这种代码页" }
            << ""
            << "0x7B" << QString();
        // The header is 129 bytes, a record 47; 陳 of record 2 begins with 0xB3.
        QTest::newRow("Big5 bytes that are no character")
            << readers << chinese << 4 << QList<int> { 129 + 47 + 1 + 25 } << QByteArray("\xFF")
            << refused("字段READNAME，第2条记录：“\\xFF砟j文”中有不是代码页950编码的字节；"
                       "共1条记录不能转换",
                   1)
            << ""
            << "0x78" << QString();
        // Two records hold bytes that are no character, a sound one follows: both are
        // counted and the sound one not, though the reader keeps its converters from one
        // value to the next.
        QTest::newRow("Big5 bytes that are no character, in two records")
            << readers << chinese << 4 << QList<int> { 129 + 47 + 1 + 25, 129 + 2 * 47 + 1 + 25 }
            << QByteArray("\xFF\xFF")
            << refused("字段READNAME，第2条记录：“\\xFF砟j文”中有不是代码页950编码的字节；"
                       "共2条记录不能转换",
                   2)
            << ""
            << "0x78" << QString();
        // 129 + 1 + 25 is the first byte of READNAME in record 1, and 129 + 47 + 1 + 25 + 1 is the
        // second byte of READNAME in record 2; both are set to 0x98.
        QTest::newRow("cp1251 bytes that are no character, in two records")
            << readers << "('%08d' % i, ['Жанна', 'Борис', 'Олег'][i], 'T')" << 3
            << QList<int> { 129 + 1 + 25, 129 + 47 + 1 + 25 + 1 } << QByteArray("\x98\x98")
            << refused("字段READNAME，第1条记录：“\\x98анна”中有不是代码页1251编码的字节；"
                       "共2条记录不能转换",
                   2)
            << ""
            << "0xC9" << QString();
        // Record i = 3 reuses card 00000001 from i = 1, so the fourth record repeats the second. A
        // duplicate key refuses the whole dBASE file, whereas a text file loses only that one
        // record.
        QTest::newRow("a card twice")
            << readers << "('%08d' % (1 if i == 3 else i), '读者%d' % i, 'T')" << 5 << QList<int>()
            << QByteArray()
            << QStringList { start,
                   "读者--------Error: %1的第4条记录：关键字段ZJNO的值“00000001”与第2条记录重复，"
                   "数据表未改动" }
            << "" << gbk << QString();
        // Records flagged deleted are no rows: the first record of the card is still named.
        QTest::newRow("a card twice after records flagged deleted")
            << readers << "('%08d' % (1 if i == 4 else i), '读者%d' % i, 'T')" << 5
            << QList<int> { 129, 129 + 2 * 47 } << QByteArray("**")
            << QStringList { start,
                   "读者--------Error: %1的第5条记录：关键字段ZJNO的值“00000001”与第2条记录重复，"
                   "数据表未改动" }
            << "" << gbk << QString();
        // Record 2 and 4 flagged deleted (the flag is each record's first byte).
        QTest::newRow("records flagged deleted")
            << readers << "('%08d' % i, '读者%d' % i, 'T')" << 4
            << QList<int> { 129 + 47, 129 + 3 * 47 } << QByteArray("**")
            << QStringList { start, "读者--------ok，文件中2条标有删除标记的记录未转换" } << "11"
            << gbk << "00000000/读者0/-|00000002/读者2/-";
        // A column's name is read in the file's code page, as its system shows it.
        QTest::newRow("a column named in GBK")
            << readers << chinese << 4
            << QList<int> { nameByte(1, 0), nameByte(1, 1), nameByte(1, 2), nameByte(1, 3),
                   nameByte(1, 4) }
            << toGbk(QStringLiteral("姓名")) + '\0'
            << QStringList { start,
                   "读者--------"
                   "未转换：列姓名在表中没有对应的字段，不会转换；字段READNAME中有数据，"
                   "文件中没有对应的列，转换后将被清空，数据表未改动" }
            << "" << gbk << QString();
        // A numeric column into a text field keeps its digits as written.
        QTest::newRow("card numbers declared N(10,0)")
            << "ZJNO C(10); READNAME C(20); ICTF C(1)"
            << "('%010d' % (i + 1), '读者', 'T')" << 2 << QList<int> { typeByte(0) }
            << QByteArray("N") << done << "11" << gbk << "0000000001/读者/-|0000000002/读者/-";
        // YXNO is N(10,2), and each value keeps its two written decimals in the text field, so 12
        // arrives as 12.00.
        QTest::newRow("N(10,2) into a text field")
            << readers + "; YXNO N(10,2)"
            << "('%08d' % i, '读者', 'T', [1.5, 12, 0][i])" << 3 << QList<int>() << QByteArray()
            << done << "111" << gbk << "00000000/读者/1.50|00000001/读者/12.00|00000002/读者/0.00";
        // 2 ** 60 takes 19 digits and reaches the text field digit for digit.
        QTest::newRow("more digits than a number holds, into text")
            << readers + "; YXNO N(19,0)"
            << "('%08d' % i, '读者', 'T', 2 ** 60)" << 1 << QList<int>() << QByteArray() << done
            << "1" << gbk << "00000000/读者/1152921504606846976";
    }
    void dbaseReadersExactlyOrNotAtAll()
    {
        LECTORA_REQUIRE_PYTHON_MODULE("dbf");
        QFETCH(QString, spec);
        QFETCH(QString, row);
        QFETCH(int, count);
        QFETCH(QList<int>, offsets);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, log);
        QFETCH(QString, flags);
        QFETCH(QString, codePage);
        QFETCH(QString, stored);
        TestTree tree;
        tree.openAsSuperUser();
        makeReaders(tree.db());
        QTemporaryDir folder;
        // Writes count records from row and spec in the given code page; a nonempty result is the
        // error text.
        const QString failure
            = writeDbaseRows(folder.path(), "TSG_READER.dbf", spec, row, count, codePage);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString path = QDir(folder.path()).filePath("TSG_READER.dbf");
        // The patches go in after python has written the file, so they can break things that
        // python-dbf would not write.
        patchBytes(path, offsets, bytes);
        const auto before = dumpTable(tree.db(), "TSG_READER");

        DataExchange exchange(tree.db());
        exchange.importDbase(folder.path());
        // The whole log is compared, since no other table's file is in the folder.
        QCOMPARE(exchange.log(), log.replaceInStrings("%1", path));
        if (flags.isEmpty()) {
            QCOMPARE(dumpTable(tree.db(), "TSG_READER"), before);
            return;
        }
        // Flags in card order, with - for null; makeReaders' rows, each flagged 1, must be gone,
        // or they would lengthen this string.
        QCOMPARE(scalar(tree.db(),
                     "SELECT group_concat(IFNULL(ICTF, '-'), '') FROM "
                     "(SELECT ICTF FROM TSG_READER ORDER BY ZJNO)")
                     .toString(),
            flags);
        // Records flagged deleted ("*" patched in) are left out.
        QCOMPARE(
            scalar(tree.db(), "SELECT count(*) FROM TSG_READER WHERE ZJNO LIKE '000000%'").toInt(),
            count - bytes.count('*'));
        // A null YXNO shows as -.
        if (!stored.isEmpty())
            QCOMPARE(scalar(tree.db(),
                         "SELECT group_concat(ZJNO || '/' || READNAME || '/' || IFNULL(YXNO, '-'), "
                         "'|') FROM (SELECT * FROM TSG_READER ORDER BY ZJNO)")
                         .toString(),
                stored);
    }

    // Through the window: a column whose name was damaged is not dropped unasked; the
    // operator is told what would be left out and emptied, and "no" keeps the table.
    void damagedColumnNameIsAskedAbout()
    {
        LECTORA_REQUIRE_PYTHON_MODULE("dbf");
        TestTree tree;
        tree.openAsSuperUser();
        makeReaders(tree.db());
        QTemporaryDir folder;
        const QString failure = writeDbaseRows(folder.path(), "TSG_READER.dbf",
            "ZJNO C(25); READNAME C(20); ICTF L", "('%08d' % i, '读者%d' % i, i % 2 == 0)", 4);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString path = QDir(folder.path()).filePath("TSG_READER.dbf");
        // The fifth byte of the second column's name, so READNAME becomes READ#AME.
        patchBytes(path, { nameByte(1, 4) }, "#");
        const auto before = dumpTable(tree.db(), "TSG_READER");

        ScriptedInteraction interaction;
        auto *window = new DataExchangeWindow(tree.db());
        window->Editml->setText(folder.path());
        // Picks dBASE before the button runs the import.
        QTest::mouseClick(window->RadioDbase, Qt::LeftButton);
        // The first answer is No, so the table must be unchanged and the memo must log it as not
        // converted.
        interaction.answer(QMessageBox::No);
        QTest::mouseClick(window->SpeedButtonzh, Qt::LeftButton);
        QCOMPARE(interaction.texts(),
            QStringList { QStringLiteral("“读者”的文件%1中，列READ#AME在表中没有对应的字段，不会"
                                         "转换；字段READNAME中有数据，文件中没有对应的列，转换后将"
                                         "被清空。是否仍然转换这个表？")
                              .arg(path) });
        QCOMPARE(dumpTable(tree.db(), "TSG_READER"), before);
        QCOMPARE(window->Memo1->toPlainText().split('\n'),
            QStringList({ "读者--------start",
                "读者--------未转换：列READ#AME在表中没有对应的字段，不会转换；"
                "字段READNAME中有数据，文件中没有对应的列，转换后将被清空，数据表未改动" }));

        // clear drops the earlier texts and answers before the second run answers Yes.
        interaction.clear();
        interaction.answer(QMessageBox::Yes);
        QTest::mouseClick(window->SpeedButtonzh, Qt::LeftButton);
        QCOMPARE(window->Memo1->toPlainText().split('\n'),
            QStringList({ "读者--------start", "读者--------READ#AME 无对应字段，未转换",
                "读者--------READNAME 无对应的列，已清空", "读者--------ok" }));
        // READNAME is emptied to null, and ICTF from i % 2 == 0 gives 1, 0, 1, 0.
        QCOMPARE(rows(tree.db(), "SELECT ZJNO, READNAME, ICTF FROM TSG_READER ORDER BY ZJNO"),
            QList<QStringList>({ { "00000000", "<null>", "1" }, { "00000001", "<null>", "0" },
                { "00000002", "<null>", "1" }, { "00000003", "<null>", "0" } }));
        delete window;
    }

    // Damaged copies of a sound dBASE file: each is refused, naming the file, with the
    // table as it was, or gives the very rows the sound file gives.
    void damagedDbaseFileLeavesTheTable()
    {
        LECTORA_REQUIRE_PYTHON_MODULE("dbf");
        TestTree tree;
        tree.openAsSuperUser();
        makeTestTable(tree.db());
        QTemporaryDir folder;
        // Twelve records that fill only NAME, NUM and TAIL.
        const QString failure = writeDbaseRows(folder.path(), "TSG_XTEST.dbf",
            "NAME C(10); NUM N(8,0); TAIL C(4)", "('行%d' % i, i * 7, 'z')", 12);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString path = folder.filePath("TSG_XTEST.dbf");
        const QByteArray sound = readFile(path);
        const auto before = rowsWithoutKey(tree.db(), "TSG_XTEST");
        // The file has no column for the other fields: they are emptied.
        const auto yes = [](const QString &) { return true; };
        DataExchange first(tree.db());
        first.setConfirm(yes);
        // The sound file's rows become the reference that every damaged copy must either match or
        // leave untouched.
        first.importDbase(folder.path());
        const auto whole = rowsWithoutKey(tree.db(), "TSG_XTEST");
        QCOMPARE(whole.size(), 12);

        // dBASE keeps the header length in bytes 8 and 9 and the record length in bytes 10 and 11,
        // low byte first.
        const int header = quint8(sound[8]) | quint8(sound[9]) << 8;
        const int record = quint8(sound[10]) | quint8(sound[11]) << 8;
        // Damage goes at byte 31, at the first record, halfway into it, and at byte 277, and into
        // the count, header-length and record-length fields.
        const auto variants = damagedVariants(sound, { 31, header, header + record / 2, 277 },
            { { "record count", 4, 4 }, { "header length", 8, 2 }, { "record length", 10, 2 } },
            32);
        int refused = 0;
        for (const auto &variant : variants) {
            execSql(tree.db(), "DELETE FROM TSG_XTEST");
            // Each variant starts from the three makeTestRows rows, so a refusal shows as an
            // unchanged table.
            makeTestRows(tree.db());
            writeFile(path, variant.bytes);
            DataExchange exchange(tree.db());
            exchange.setConfirm(yes);
            exchange.importDbase(folder.path());
            const auto after = rowsWithoutKey(tree.db(), "TSG_XTEST");
            // A copy either leaves the three rows and logs an error naming the file, or gives the
            // twelve rows of the sound file; nothing in between is accepted.
            if (after == before) {
                ++refused;
                QVERIFY2(
                    exchange.log().join('\n').contains(QStringLiteral("交换测试--------Error")),
                    qPrintable(variant.name));
                QVERIFY2(exchange.log().join('\n').contains(path), qPrintable(variant.name));
            } else {
                QVERIFY2(after == whole, qPrintable(variant.name));
            }
        }
        // At least 16 copies must be refused, so the loop cannot pass by accepting every copy.
        QVERIFY(refused >= 4 + 3 * 4);
    }

    // The text file has no slot for memos and pictures: before they are emptied the
    // operator is asked, and the answer preselected keeps the table.
    void textImportAsksBeforeEmptyingMemos()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QTemporaryDir folder;
        // Only the side effects are used here: TSG_XTEST with its memo row, and every table
        // written to the folder.
        exportedTestTable(tree.db(), folder);
        const auto before = dumpTable(tree.db(), "TSG_XTEST");
        ScriptedInteraction interaction;
        auto *window = new DataExchangeWindow(tree.db());
        window->Editml->setText(folder.path());
        // No keeps the table, and the memo says why.
        interaction.answer(QMessageBox::No);
        QTest::mouseClick(window->SpeedButtonzh, Qt::LeftButton);
        const QString question = QStringLiteral(
            "“交换测试”的NOTE字段中有数据，文本文件中没有这些字段，转换后将被清空。"
            "是否仍然转换这个表？");
        // Filtered to this table's question, since other tables may ask too.
        QCOMPARE(interaction.texts().filter("交换测试"), QStringList { question });
        QCOMPARE(dumpTable(tree.db(), "TSG_XTEST"), before);
        QVERIFY(window->Memo1->toPlainText().contains(
            QStringLiteral("交换测试--------未转换：保留NOTE中的数据，数据表未改动")));

        interaction.clear();
        interaction.answer(QMessageBox::Yes);
        QTest::mouseClick(window->SpeedButtonzh, Qt::LeftButton);
        // After Yes, NOTE is empty in all three rows.
        QCOMPARE(
            scalar(tree.db(), "SELECT count(*) FROM TSG_XTEST WHERE NOTE IS NOT NULL").toInt(), 0);
        QCOMPARE(scalar(tree.db(), "SELECT count(*) FROM TSG_XTEST").toInt(), 3);
        delete window;
    }

    void fullDiskStopsTheImportAndKeepsTheTable_data()
    {
        QTest::addColumn<bool>("dbase");
        QTest::newRow("text file") << false;
        QTest::newRow("dBASE file") << true;
    }
    void fullDiskStopsTheImportAndKeepsTheTable()
    {
        QFETCH(bool, dbase);
        // Mounting the small file system needs root, so the test skips otherwise.
        if (geteuid() != 0)
            LECTORA_SKIP(QStringLiteral("a small file system is mounted only as root"));
        if (dbase)
            LECTORA_REQUIRE_PYTHON_MODULE("dbf");
        TestTree tree;
        tree.openAsSuperUser();
        makeTestTable(tree.db());
        QTemporaryDir folder;
        // Six thousand rows to go in, far more than the disk will take.
        if (dbase) {
            const QString failure = writeDbaseRows(folder.path(), "TSG_XTEST.dbf",
                "NAME C(10); NUM N(8,0); TAIL C(4)", "('N%d' % i, i, 'x')", 6000);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        } else {
            // The text case makes 6000 rows, exports them and deletes them again, leaving the file
            // and the three original rows.
            execSql(tree.db(),
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
                "INSERT INTO TSG_XTEST (NAME, NUM, TAIL) SELECT 'N' || i, i, 'x' FROM n");
            DataExchange(tree.db()).exportTable(
                *Dictionary::fromDatabase(tree.db()).table("TSG_XTEST"),
                folder.filePath("TSG_XTEST.txt"));
            execSql(tree.db(), "DELETE FROM TSG_XTEST WHERE NAME LIKE 'N%'");
        }

        // FullDiskLibrary puts the tree's library file on a small file system, and db is its
        // connection.
        FullDiskLibrary disk(tsgFile(tree.state().DataDir));
        if (!disk.isReady())
            LECTORA_SKIP(QStringLiteral("no small file system could be mounted"));
        QSqlDatabase db = disk.db();
        const auto before = dumpTable(db, "TSG_XTEST");

        DataExchange exchange(db);
        exchange.setConfirmEmptying([](const QString &, const QStringList &) { return true; });
        exchange.setConfirm([](const QString &) { return true; });
        // The import must end by throwing the disk-full error, not by returning.
        try {
            if (dbase)
                exchange.importDbase(folder.path());
            else
                exchange.importText(folder.path());
            QFAIL("the import ran through on a full disk");
        } catch (const DbError &error) {
            QVERIFY2(error.text().startsWith(QStringLiteral("磁盘已满")), qPrintable(error.text()));
        }
        // One line says what failed; no row after it was tried on its own.
        QCOMPARE(exchange.log().filter(QStringLiteral("磁盘已满")).size(), 1);
        // No row-level errors are logged: the import stopped at the first failure instead of
        // trying rows one by one.
        QVERIFY(exchange.log().count(QStringLiteral("交换测试--------Error")) == 0);
        QVERIFY(!exchange.log().join('\n').contains(QStringLiteral("交换测试--------Ok")));
        // With room again, the table is still as it was: nothing was left to commit.
        QVERIFY(disk.freeRoom());
        // Once room has been made, the table equals its earlier dump, and the connection still
        // takes an insert.
        QCOMPARE(dumpTable(db, "TSG_XTEST"), before);
        execSql(db, "INSERT INTO TSG_XTEST (NAME) VALUES ('later')");
        QCOMPARE(dumpTable(db, "TSG_XTEST").size(), before.size() + 1);
    }

    void dbaseFileThatIsNoTableLeavesTheTable()
    {
        TestTree tree;
        tree.openAsSuperUser();
        makeTestTable(tree.db());
        QTemporaryDir folder;
        // A file named like a table, but with no dBASE header in it.
        writeFile(folder.filePath("TSG_XTEST.DBF"), "not a dBASE table");
        const auto before = dumpTable(tree.db(), "TSG_XTEST");
        DataExchange exchange(tree.db());
        exchange.importDbase(folder.path());
        QCOMPARE(dumpTable(tree.db(), "TSG_XTEST"), before);
        QVERIFY(exchange.log().join('\n').contains(QStringLiteral("交换测试--------Error")));
    }

    void windowChecksTheFolderAndRunsBothWays()
    {
        TestTree tree;
        tree.openAsSuperUser();
        makeTestTable(tree.db());
        ScriptedInteraction interaction;
        auto *window = new DataExchangeWindow(tree.db());
        // The folder starts as the home path with a trailing slash.
        QCOMPARE(window->folder(), QDir::homePath() + "/");
        // The folder is typed first: the window opens with its keys there.
        QCOMPARE(window->focusWidget(), window->Editml);
        window->Editml->setText("/no/such/folder/");
        window->SpeedButtonText->click();
        // A missing folder is refused with a message before anything runs.
        QCOMPARE(interaction.texts(), QStringList { "文件目录/no/such/folder/不存在！" });
        QCOMPARE(interaction.prompts().first().title, QStringLiteral("Vantry软件"));

        QTemporaryDir folder;
        // The file dialog is scripted to choose the temporary folder.
        interaction.onDialog([&](QDialog &dialog) {
            auto &files = static_cast<QFileDialog &>(dialog);
            files.setDirectory(folder.path());
            files.selectFile(folder.path());
            return int(QDialog::Accepted);
        });
        window->ButtonBrowse->click();
        // The browsed folder is shown with a trailing slash.
        QVERIFY(window->Editml->text().endsWith('/'));
        window->Editml->setText(folder.path());
        // SpeedButtonText exports, and SpeedButtonzh later imports the file back.
        window->SpeedButtonText->click();
        QVERIFY(window->Memo1->toPlainText().contains(QStringLiteral("交换测试--------Ok")));
        execSql(tree.db(), "DELETE FROM TSG_XTEST");
        window->SpeedButtonzh->click();
        // The three exported rows come back after the delete.
        QCOMPARE(scalar(tree.db(), "SELECT COUNT(*) FROM TSG_XTEST").toInt(), 3);
        delete window;
    }
};

QTEST_MAIN(TestDataExchange)
#include "tst_data_exchange.moc"
