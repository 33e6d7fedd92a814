/*
 * Tests the catalogue's accession-number routines over a fresh test tree. It covers parsing typed
 * numbers and ranges, saving a title's copies into TSG_TXM together with the check list TSG_TXMCK
 * and the copy count FBS in TSG_TSGC, reading copies back, checking and releasing a single number,
 * and mapping content-file paths. init opens a tree as super user with two titles, RKA and RKB,
 * before every test, and cleanup drops it. Each test therefore starts with those two titles and no
 * copies. The helpers seed titles, build CopyEntry lists at one location, and dump the check list
 * in a form QCOMPARE can match.
 */
#include "catalog/accession_numbers.h"

#include "platform/database_error.h"
#include "platform/sql_query.h"
#include "shell/text_routines.h"
#include "test_tree.h"

#include <QtTest>

using namespace lectora;

// Registers the status enum so it can be used as a data column in parseInput_data.
Q_DECLARE_METATYPE(AccessionInput::Status)

// Lists of copies print readably when they differ.
namespace QTest {
// QCOMPARE on lists of CopyEntry uses this to print each entry as number|location|yes or no.
// qstrdup hands QTest a heap copy, which QTest releases.
template <> char *toString(const lectora::CopyEntry &e)
{
    return qstrdup(qPrintable(
        e.number + u'|' + e.location + (e.lent ? QStringLiteral("|yes") : QStringLiteral("|no"))));
}
} // namespace QTest

namespace {

// Seeds a title with a fixed class number and FBS 0, the copy count that the save tests expect to
// be rewritten.
void addTitle(QSqlDatabase db, const QString &key, const QString &title, const QString &ssh)
{
    execSql(db,
        QStringLiteral(
            "INSERT INTO TSG_TSGC (SJHRK, TITLE, FLH, SSH, FBS) VALUES (?, ?, 'TP311', ?, 0)"),
        { key, title, ssh });
}

// Builds unlent entries in the given order, all at one location. The default location is the one
// locationsFromTheCodeTable expects copyLocations to list first.
QList<CopyEntry> entries(
    const QStringList &numbers, const QString &location = QStringLiteral("基本书库"))
{
    QList<CopyEntry> list;
    for (const QString &n : numbers)
        list << CopyEntry { n, location, false };
    return list;
}

// "SJHRK:XH:TXMBH" for every check-list row, in key and position order.
QStringList checkList(QSqlDatabase db)
{
    QStringList rows;
    QSqlQuery q
        = execSql(db, QStringLiteral("SELECT SJHRK, XH, TXMBH FROM TSG_TXMCK ORDER BY SJHRK, XH"));
    while (q.next())
        rows << q.value(0).toString() + u':' + q.value(1).toString() + u':' + q.value(2).toString();
    return rows;
}

} // namespace

class TestAccessionNumbers : public QObject
{
    Q_OBJECT

private:
    // Created in init and reset in cleanup, so db() and state() are valid only while a test
    // function runs.
    std::unique_ptr<test::TestTree> m_tree;
    QSqlDatabase db() const { return m_tree->db(); }
    const AppState &state() const { return m_tree->state(); }

private slots:
    void init()
    {
        m_tree = std::make_unique<test::TestTree>();
        m_tree->openAsSuperUser();
        addTitle(db(), "RKA", "计算机网络", "TP393/1");
        addTitle(db(), "RKB", "红楼梦", "I242/7");
    }
    void cleanup() { m_tree.reset(); }

    // Each row gives the barcode length, the typed text and whether a large range was confirmed,
    // then the expected status, count, and first and last numbers. Numbers are padded with zeros
    // to the length. In a range "A-B", B replaces the last digits of A: "0101-110" runs from 101
    // to 110, which is 10 numbers, "0998-1002" runs from 998 to 1002, which is 5 numbers, and
    // "77-7" yields 77 alone.
    void parseInput_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<AccessionInput::Status>("status");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        using S = AccessionInput::Status;

        QTest::newRow("short number padded")
            << 15 << "101" << false << S::Single << 1 << "000000000000101"
            << "000000000000101";
        QTest::newRow("blanks around") << 6 << " 42 " << false << S::Single << 1 << "000042"
                                       << "000042";
        QTest::newRow("longer than the length stays")
            << 4 << "123456" << false << S::Single << 1 << "123456"
            << "123456";
        QTest::newRow("empty stops") << 15 << "  " << false << S::Empty << 0 << ""
                                     << "";
        QTest::newRow("range replaces the last digits")
            << 15 << "0101-110" << false << S::Range << 10 << "000000000000101"
            << "000000000000110";
        QTest::newRow("range across a power of ten")
            << 15 << "0998-1002" << false << S::Range << 5 << "000000000000998"
            << "000000000001002";
        // A range whose end falls below its start still reports Range but produces no numbers and
        // no message.
        QTest::newRow("range backwards is empty")
            << 15 << "0110-101" << false << S::Range << 0 << ""
            << "";
        QTest::newRow("range of one") << 8 << "77-7" << false << S::Range << 1 << "00000077"
                                      << "00000077";
        // The end value, twenty nines, exceeds the range of quint64, yet the two numbers must
        // still follow one another by IncNumberString.
        QTest::newRow("twenty digits")
            << 20 << "99999999999999999998-9" << false << S::Range << 2 << "99999999999999999998"
            << "99999999999999999999";
        QTest::newRow("letters") << 15 << "12a" << false << S::Malformed << 0 << ""
                                 << "";
        QTest::newRow("letters after the dash") << 15 << "12-3a" << false << S::Malformed << 0 << ""
                                                << "";
        QTest::newRow("last part longer than first")
            << 15 << "12-345" << false << S::Malformed << 0 << ""
            << "";
        QTest::newRow("nothing before the dash") << 15 << "-5" << false << S::Malformed << 0 << ""
                                                 << "";
        QTest::newRow("nothing after the dash") << 15 << "5-" << false << S::Malformed << 0 << ""
                                                << "";
        QTest::newRow("two dashes") << 15 << "100-10-1" << false << S::Malformed << 0 << ""
                                    << "";
        // A range of 10000 numbers passes directly, while one of 20001 stops at NeedsConfirmation
        // until it is asked for again with confirmed set to true.
        QTest::newRow("ten thousand need no question")
            << 15 << "10001-20000" << false << S::Range << 10000 << "000000000010001"
            << "000000000020000";
        QTest::newRow("more need a confirmation")
            << 15 << "100000-120000" << false << S::NeedsConfirmation << 20001 << ""
            << "";
        QTest::newRow("confirmed")
            << 15 << "100000-120000" << true << S::Range << 20001 << "000000000100000"
            << "000000000120000";
    }
    // A fresh AppState is given only BarcodeLength. NeedsConfirmation carries a count and a
    // message but no numbers. Otherwise only Malformed comes with a message, and every produced
    // list must run from first to last in steps of IncNumberString.
    void parseInput()
    {
        QFETCH(int, length);
        QFETCH(QString, text);
        QFETCH(bool, confirmed);
        QFETCH(AccessionInput::Status, status);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        AppState st;
        st.BarcodeLength = quint8(length);
        const AccessionInput input = parseAccessionInput(st, text, confirmed);
        QCOMPARE(input.status, status);
        if (status == AccessionInput::Status::NeedsConfirmation) {
            QCOMPARE(input.count, quint64(count));
            QVERIFY(input.numbers.isEmpty());
            QVERIFY(!input.message.isEmpty());
            return;
        }
        QCOMPARE(input.message.isEmpty(), status != AccessionInput::Status::Malformed);
        QCOMPARE(input.numbers.size(), count);
        if (count == 0)
            return;
        QCOMPARE(input.numbers.first(), first);
        QCOMPARE(input.numbers.last(), last);
        for (int i = 1; i < input.numbers.size(); ++i)
            QCOMPARE(input.numbers.at(i), IncNumberString(input.numbers.at(i - 1)));
    }

    // RKA is first given 010 and 011. otherHolder is empty, "copy:N" for a TSG_TXM row of record
    // RKGONE with no check-list row, or "KEY:N" for a check-list row under another key. heldBy is
    // the "number:holder" expected in a second message line; it is empty when the clash lies
    // within the list itself and the message is a single line.
    void numbersAreUniqueAcrossTitles_data()
    {
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("otherHolder"); // a check-list row of another record
        QTest::addColumn<QString>("heldBy"); // the holder the message names after the number
        QTest::newRow("twice in the list") << QStringList { "001", "002", "001" } << ""
                                           << "";
        QTest::newRow("held by another title") << QStringList { "003", "011" } << ""
                                               << "011:RKA";
        QTest::newRow("held by a staged record") << QStringList { "020" } << "YB1:020"
                                                 << "020:YB1";
        QTest::newRow("a copy row without check-list row") << QStringList { "030" } << "copy:030"
                                                           << "030:RKGONE";
    }
    void numbersAreUniqueAcrossTitles()
    {
        QFETCH(QStringList, numbers);
        QFETCH(QString, otherHolder);
        QCOMPARE(saveCopies(db(), "RKA", entries({ "010", "011" })).status,
            SaveCopiesOutcome::Status::Saved);
        const QStringList holder = otherHolder.split(u':');
        if (holder.first() == u"copy")
            execSql(db(),
                QStringLiteral("INSERT INTO TSG_TXM (SJHRK, XH, TXMBH) VALUES ('RKGONE', 1, ?)"),
                { holder.at(1) });
        else if (!otherHolder.isEmpty())
            execSql(db(),
                QStringLiteral("INSERT INTO TSG_TXMCK (SJHRK, XH, TXMBH) VALUES (?, 1, ?)"),
                { holder.at(0), holder.at(1) });
        // Snapshot of the check list before the refused save, used to prove the save staged
        // nothing.
        const QStringList before = checkList(db());

        const SaveCopiesOutcome outcome = saveCopies(db(), "RKB", entries(numbers));
        QCOMPARE(outcome.status, SaveCopiesOutcome::Status::Duplicate);
        QFETCH(QString, heldBy);
        if (heldBy.isEmpty()) {
            QCOMPARE(outcome.message, QStringLiteral("登记号重复，请重新输入！"));
        } else {
            // The number and who holds it, so the operator knows where to look.
            const QStringList said = outcome.message.split(u'\n');
            QCOMPARE(said.size(), 2);
            QCOMPARE(said.first(), QStringLiteral("登记号重复，请重新输入！"));
            // entries() only carries the number through here. The second line must open with the
            // fixed lead-in followed by that number, and must name the holder in full-width
            // parentheses.
            QVERIFY2(said.last().startsWith(
                         QStringLiteral("登记号%1已由")
                             .arg(entries({ heldBy.section(u':', 0, 0) }).first().number)),
                qPrintable(said.last()));
            QVERIFY2(said.last().contains(QStringLiteral("（%1）").arg(heldBy.section(u':', 1))),
                qPrintable(said.last()));
        }
        // A Duplicate outcome leaves both the check list and RKB's copies untouched.
        QCOMPARE(checkList(db()), before);
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM TSG_TXM WHERE SJHRK = 'RKB'").toInt(), 0);
    }

    void emptyListWritesNothing()
    {
        // An empty list reports Nothing and leaves FBS at 0.
        QCOMPARE(saveCopies(db(), "RKA", {}).status, SaveCopiesOutcome::Status::Nothing);
        QCOMPARE(scalar(db(), "SELECT FBS FROM TSG_TSGC WHERE SJHRK = 'RKA'").toInt(), 0);
    }

    // Saving again renumbers XH in list order and takes each location from the list. The lending
    // flag JCYES and the write-off fields ZXNO, ZXDATE and ZXREASON stay with each number. So 002
    // keeps its write-off at position 1, 001 stays lent, the unlent 003 is removed, and 004 starts
    // with empty fields. The check list and FBS end at three copies.
    void rewritingKeepsLendingAndWriteOff()
    {
        QCOMPARE(saveCopies(db(), "RKA", entries({ "001", "002", "003" })).status,
            SaveCopiesOutcome::Status::Saved);
        execSql(db(), "UPDATE TSG_TXM SET JCYES = 1 WHERE TXMBH = '001'");
        execSql(db(),
            "UPDATE TSG_TXM SET ZXNO = '17', ZXDATE = '2026-03-01', ZXREASON = '破损' WHERE TXMBH "
            "= '002'");

        // The dialog read 001 as lent; 003 is dropped, 004 added, 002 moves first.
        const QList<CopyEntry> list { { "002", "流通书库", false }, { "001", "基本书库", true },
            { "004", "流通书库", false } };
        const SaveCopiesOutcome outcome = saveCopies(db(), "RKA", list);
        QCOMPARE(outcome.status, SaveCopiesOutcome::Status::Saved);
        QCOMPARE(outcome.copies, 3);

        QSqlQuery q = execSql(db(),
            "SELECT XH, TXMBH, CFD, JCYES, ZXNO, ZXDATE, ZXREASON FROM TSG_TXM "
            "WHERE SJHRK = 'RKA' ORDER BY XH");
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < 7; ++i)
                cells << q.value(i).toString();
            rows << cells.join(u'|');
        }
        QCOMPARE(rows,
            (QStringList { "1|002|流通书库|0|17|2026-03-01|破损", "2|001|基本书库|1|||",
                "3|004|流通书库|0|||" }));
        QCOMPARE(checkList(db()), (QStringList { "RKA:1:002", "RKA:2:001", "RKA:3:004" }));
        QCOMPARE(scalar(db(), "SELECT FBS FROM TSG_TSGC WHERE SJHRK = 'RKA'").toInt(), 3);
        QCOMPARE(readCopies(db(), "RKA"), list); // in list order, not in the order rows were made
    }

    // Leaving out a copy whose JCYES is 1 yields LentCopyRemoved with a message naming it. The
    // check list keeps its old rows, so 005 is never staged.
    void droppingALentCopyIsRefused()
    {
        saveCopies(db(), "RKA", entries({ "001", "002" }));
        execSql(db(), "UPDATE TSG_TXM SET JCYES = 1 WHERE TXMBH = '002'");
        const SaveCopiesOutcome outcome = saveCopies(db(), "RKA", entries({ "001", "005" }));
        QCOMPARE(outcome.status, SaveCopiesOutcome::Status::LentCopyRemoved);
        QVERIFY(outcome.message.contains(QStringLiteral("002")));
        QCOMPARE(checkList(db()), (QStringList { "RKA:1:001", "RKA:2:002" }));
    }

    void engineFailureWritesNothing()
    {
        saveCopies(db(), "RKA", entries({ "001", "002" }));
        // The trigger refuses only the insert of 009, so other rows of the same save could be
        // written. The checks after the catch show that none are kept, and that the check list,
        // copies and FBS all stay as they were.
        execSql(db(),
            "CREATE TRIGGER refuse BEFORE INSERT ON TSG_TXM WHEN NEW.TXMBH = '009' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        try {
            saveCopies(db(), "RKA", entries({ "002", "008", "009" }));
            QFAIL("a refused copy must fail the save");
        } catch (const DbError &error) {
            // The DbError carries the text given to RAISE.
            QCOMPARE(error.text(), QStringLiteral("refused"));
        }
        QCOMPARE(checkList(db()), (QStringList { "RKA:1:001", "RKA:2:002" }));
        QCOMPARE(readCopies(db(), "RKA"), entries({ "001", "002" }));
        QCOMPARE(scalar(db(), "SELECT FBS FROM TSG_TSGC WHERE SJHRK = 'RKA'").toInt(), 2);
    }

    void locationsFromTheCodeTable()
    {
        // The location names come from a code table in the tree, and the first one is the default
        // location that entries() uses.
        const QStringList names = copyLocations(db());
        QVERIFY(!names.isEmpty());
        QCOMPARE(names.first(), QStringLiteral("基本书库"));
    }

    // Typed numbers are padded to 15 digits, as the messages show. 101 belongs to title RKA and is
    // reported InUse with its title and call number. 202 exists only in the check list of a
    // missing record and is released. 303 is a lent TSG_TXM row of a missing record and is kept.
    // 404 is an unlent row of a missing record and is released. rowsLeft says whether any TSG_TXM
    // or TSG_TXMCK row with the number remains.
    void check_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("rowsLeft");
        using S = AccessionCheckOutcome::Status;
        QTest::newRow("used by a title, typed short")
            << "101" << int(S::InUse)
            << "登记号000000000000101,被“计算机网络”使用（索书号为TP393/"
               "1），请修改其登记号，然后重新检测！"
            << true;
        QTest::newRow("left in the check list only")
            << "  202 " << int(S::Released) << "登记号没有被使用，现已释放，可以继续使用！"
            << false;
        QTest::newRow("lent copy of a title gone")
            << "303" << int(S::Lent) << "登记号000000000000303的图书已经借出，不能释放！" << true;
        QTest::newRow("unlent copy of a title gone")
            << "404" << int(S::Released) << "登记号没有被使用，现已释放，可以继续使用！" << false;
        QTest::newRow("nothing typed") << "" << int(S::Empty) << "" << false;
    }
    void check()
    {
        QFETCH(QString, typed);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, rowsLeft);
        saveCopies(db(), "RKA", entries({ "000000000000101" }));
        execSql(db(),
            "INSERT INTO TSG_TXMCK (SJHRK, XH, TXMBH) VALUES ('RKGONE', 1, '000000000000202')");
        execSql(db(),
            "INSERT INTO TSG_TXM (SJHRK, XH, TXMBH, JCYES) VALUES ('RKGONE', 1, '000000000000303', "
            "1)");
        execSql(db(),
            "INSERT INTO TSG_TXMCK (SJHRK, XH, TXMBH) VALUES ('RKGONE', 1, '000000000000303')");
        execSql(db(),
            "INSERT INTO TSG_TXM (SJHRK, XH, TXMBH, JCYES) VALUES ('RKGONE', 2, '000000000000404', "
            "0)");

        // outcome.number is the padded number, which the count below uses to look for leftover
        // rows in both tables.
        const AccessionCheckOutcome outcome = checkAccessionNumber(db(), state(), typed);
        QCOMPARE(int(outcome.status), status);
        QCOMPARE(outcome.message, message);
        // With nothing typed there is no number to count, so the test stops after checking the
        // status.
        if (typed.trimmed().isEmpty())
            return;
        const int left = scalar(db(),
            "SELECT (SELECT COUNT(*) FROM TSG_TXM WHERE TXMBH = ?) + "
            "(SELECT COUNT(*) FROM TSG_TXMCK WHERE TXMBH = ?)",
            { outcome.number, outcome.number })
                             .toInt();
        QCOMPARE(left > 0, rowsLeft);
    }

    // contentFileName upper-cases its result. A path through a content folder, matched in any
    // letter case and with either kind of separator, keeps the part below that folder with "/"
    // separators. Any other path keeps only the file name.
    void contentFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("below the content folder") << "/lib/html/content/net/Intro.pdf"
                                                  << "NET/INTRO.PDF";
        QTest::newRow("windows separators") << "C:\\TSG\\HTML\\CONTENT\\a.txt"
                                            << "A.TXT";
        QTest::newRow("elsewhere the bare name") << "/home/op/books/Readme.html"
                                                 << "README.HTML";
    }
    void contentFile()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(contentFileName(path), expected);
    }
};

// The GUI-less main suffices, since nothing in these tests builds widgets.
QTEST_GUILESS_MAIN(TestAccessionNumbers)
#include "tst_accession_numbers.moc"
