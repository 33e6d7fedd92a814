/*
 * Tests the call-number helpers against a real register table (TSG_ZCHK) in a fresh test tree:
 * next sequence numbers, what happens to the shelf number when a field is left, joining class,
 * shelf and volume into a call number, registering and releasing numbers, and the browse of
 * numbers already given. Register contents are written and read back as "key|number|mode" strings,
 * so each case can seed the table and compare all of it in one line. Every case sets ShelfNoMode
 * on the tree state before calling the helper, because the helpers read the mode from that state.
 */
#include "catalog/call_numbers.h"

#include "platform/sql_query.h"
#include "test_tree.h"

#include <QtTest>

using namespace lectora;

namespace {

// Register rows written as "key|number|mode"; an empty key is stored as NULL.
void fillRegister(QSqlDatabase db, const QStringList &rows)
{
    for (const QString &row : rows) {
        // Each row must split into at least three cells, since at(2) is read; the number cell goes
        // through toInt, so text that is not a whole number is stored as 0.
        const QStringList cells = row.split(QLatin1Char('|'));
        execSql(db, QStringLiteral("INSERT INTO TSG_ZCHK (FLH, XH, ZCBZ) VALUES (?, ?, ?)"),
            { textValue(cells.at(0)), cells.at(1).toInt(), cells.at(2) });
    }
}

// Reads the register back in the same "key|number|mode" form fillRegister takes. IFNULL turns a
// NULL key into the empty string, and the ORDER BY fixes the order, so a whole register compares
// with one QCOMPARE.
QStringList registerRows(QSqlDatabase db)
{
    QStringList rows;
    QSqlQuery query = execSql(db,
        QStringLiteral("SELECT IFNULL(FLH, ''), XH, ZCBZ FROM TSG_ZCHK ORDER BY FLH, ZCBZ, XH"));
    while (query.next())
        rows << query.value(0).toString() + QLatin1Char('|') + query.value(1).toString()
                + QLatin1Char('|') + query.value(2).toString();
    return rows;
}

} // namespace

class TestCallNumbers : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestTree> m_tree;
    QSqlDatabase db() const { return m_tree->db(); }

private slots:
    // Qt Test calls init before every test function and every data row, and cleanup after it, so
    // each row starts with its own tree and an empty register.
    void init()
    {
        m_tree = std::make_unique<test::TestTree>();
        m_tree->openAsSuperUser();
    }
    void cleanup() { m_tree.reset(); }

    void nextSequenceNo_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        QTest::newRow("first title of a class") << "1" << QStringList() << "TP311"
                                                << "1";
        // Only TP311 rows count: the highest is 5, so the result is 6; TP312's 9 is ignored.
        QTest::newRow("highest of the class plus one")
            << "1" << QStringList { "TP311|1|1", "TP311|5|1", "TP312|9|1" } << "TP311"
            << "6";
        // Comparing as text would rank "9" above "10" and give 10; as numbers the highest is 10,
        // so the result is 11.
        QTest::newRow("numbers compare as numbers")
            << "1" << QStringList { "TP311|9|1", "TP311|10|1" } << "TP311"
            << "11";
        // The key "  TP311 " finds the TP311 row holding 3, giving 4.
        QTest::newRow("key taken without blanks")
            << "1" << QStringList { "TP311|3|1" } << "  TP311 "
            << "4";
        // The only TP311 row has mode 2, so under mode 1 the class counts as empty and starts at
        // 1.
        QTest::newRow("rows of another mode do not count")
            << "1" << QStringList { "TP311|7|2" } << "TP311"
            << "1";
        // Under mode 2, 鲁迅's mode-1 row holding 7 is skipped; its mode-2 row holds 2, so the
        // result is 3.
        QTest::newRow("switched mode continues its own rows")
            << "2" << QStringList { "鲁迅|7|1", "鲁迅|2|2" } << "鲁迅"
            << "3";
        // Row order does not matter: the highest of 41 and 40 is taken, giving 42.
        QTest::newRow("running number") << "3" << QStringList { "LSH|41|3", "LSH|40|3" } << "LSH"
                                        << "42";
        // The row with an empty key is found by the empty key: 3 plus one gives 4.
        QTest::newRow("a work without author is one key") << "2" << QStringList { "|3|2" } << ""
                                                          << "4";
        // The apostrophe must reach the query as a bound value; the row holding 2 gives 3.
        QTest::newRow("a quote in the key is a value")
            << "2" << QStringList { "O'Brien|2|2" } << "O'Brien"
            << "3";
    }
    void nextSequenceNo()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, rows);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // The mode is set before NextSequenceNo runs, because the helper takes it from the state.
        m_tree->state().ShelfNoMode = mode;
        fillRegister(db(), rows);
        QCOMPARE(NextSequenceNo(db(), m_tree->state(), key), expected);
    }

    void shelfNumberOnLeave_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("authorField");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("classNumber");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("shelf");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("expected");

        // The register holds TP311 up to 4 and TP312 up to 8 (mode 1), 鲁迅 up to 2
        // (mode 2) and the running number up to 30 (mode 3).
        QTest::newRow("1: class kept, shelf kept") << "1" << false << "TP311"
                                                   << "TP311"
                                                   << ""
                                                   << "3" << false << "";
        // The class is unchanged but the shelf is empty, so a number is drawn: TP311 holds up to
        // 4, giving 5.
        QTest::newRow("1: class kept, shelf empty") << "1" << false << "TP311"
                                                    << "TP311"
                                                    << ""
                                                    << "" << true << "5";
        // The class moved from the remembered TP311 to TP312, so the typed 3 is replaced by
        // TP312's next number: 8 plus one is 9.
        QTest::newRow("1: class changed") << "1" << false << "TP311"
                                          << "TP312"
                                          << ""
                                          << "3" << true << "9";
        // An existing shelf number with a part suffix is left alone while the class is unchanged.
        QTest::newRow("1: copied record keeps its number") << "1" << false << "TP311"
                                                           << "TP311"
                                                           << ""
                                                           << "4-1" << false << "";
        // Nothing remembered and a class without register rows gives 1.
        QTest::newRow("1: new class starts at 1") << "1" << false << ""
                                                  << "I247"
                                                  << ""
                                                  << "" << true << "1";
        // In mode 1, leaving the author field never draws a number; an unchanged result carries an
        // empty shelf number.
        QTest::newRow("1: author field gives nothing") << "1" << true << ""
                                                       << "TP311"
                                                       << "鲁迅"
                                                       << "" << false << "";
        // In mode 2 the author moved from 巴金 to 鲁迅, whose rows hold up to 2, so the 1 becomes 3.
        QTest::newRow("2: author changed") << "2" << true << "巴金"
                                           << "TP311"
                                           << "鲁迅"
                                           << "1" << true << "3";
        QTest::newRow("2: author kept") << "2" << true << "鲁迅"
                                        << "TP311"
                                        << "鲁迅"
                                        << "1" << false << "";
        // In mode 2 leaving the class field draws nothing, even though the class differs from the
        // remembered one.
        QTest::newRow("2: class field gives nothing") << "2" << false << "TP311"
                                                      << "TP312"
                                                      << "鲁迅"
                                                      << "" << false << "";
        // In mode 3 a typed shelf number stays even though the class changed.
        QTest::newRow("3: typed shelf number stays") << "3" << false << "TP311"
                                                     << "TP312"
                                                     << ""
                                                     << "77" << false << "";
        // A blank shelf counts as empty. The 31 comes from the "LSH|30|3" row although TP311 is
        // passed, so in mode 3 the class number does not select the rows.
        QTest::newRow("3: empty shelf gets the running number") << "3" << false << "TP311"
                                                                << "TP311"
                                                                << ""
                                                                << " " << true << "31";
        QTest::newRow("3: author field gives nothing") << "3" << true << ""
                                                       << "TP311"
                                                       << "鲁迅"
                                                       << "" << false << "";
    }
    void shelfNumberOnLeave()
    {
        QFETCH(QString, mode);
        QFETCH(bool, authorField);
        QFETCH(QString, remembered);
        QFETCH(QString, classNumber);
        QFETCH(QString, author);
        QFETCH(QString, shelf);
        QFETCH(bool, changed);
        QFETCH(QString, expected);
        fillRegister(db(), { "TP311|4|1", "TP312|8|1", "鲁迅|2|2", "LSH|30|3" });
        m_tree->state().ShelfNoMode = mode;
        // authorField picks which field is being left; remembered is that field's value from
        // before editing and is compared with its current value.
        const ShelfNumberOnLeave result = lectora::shelfNumberOnLeave(db(), m_tree->state(),
            authorField ? ShelfNumberField::FirstAuthor : ShelfNumberField::ClassNumber, remembered,
            classNumber, author, shelf);
        QCOMPARE(result.changed, changed);
        QCOMPARE(result.shelfNumber, expected);
    }

    void formCallNumber_data()
    {
        QTest::addColumn<QString>("classNumber");
        QTest::addColumn<QString>("shelf");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first of a class") << "TP311"
                                          << "1"
                                          << ""
                                          << ""
                                          << "TP311/1";
        // The shelf number is joined whole, part suffix included.
        QTest::newRow("shelf with part kept whole") << "TP311"
                                                    << "12-2"
                                                    << ""
                                                    << ""
                                                    << "TP311/12-2";
        // The volume is added as a third part, and the current call number "old" is ignored.
        QTest::newRow("with volume") << "I247.5"
                                     << "3"
                                     << "2"
                                     << "old"
                                     << "I247.5/3/2";
        // With a blank shelf, the current call number comes back unchanged even when a volume is
        // given.
        QTest::newRow("volume without shelf keeps") << "TP311"
                                                    << ""
                                                    << "2"
                                                    << "TP311/9"
                                                    << "TP311/9";
        // A shelf of one blank counts as none, so the empty current value is returned.
        QTest::newRow("no shelf keeps") << "TP311"
                                        << " "
                                        << ""
                                        << ""
                                        << "";
    }
    void formCallNumber()
    {
        QFETCH(QString, classNumber);
        QFETCH(QString, shelf);
        QFETCH(QString, volume);
        QFETCH(QString, current);
        QFETCH(QString, expected);
        QCOMPARE(lectora::formCallNumber(classNumber, shelf, volume, current), expected);
    }

    void registerShelfNumber_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shelf");
        QTest::addColumn<QString>("beforeKey"); // "-" for a title not stored before
        QTest::addColumn<QString>("beforeShelf");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("expected");

        // The register as seeded, which is expected back whenever nothing is added or removed.
        const QStringList start { "TP311|4|1" };
        // Only the number part of "12-2" is registered, so a TP311 row holding 12 joins the seeded
        // 4.
        QTest::newRow("number part of 12-2 is 12")
            << "1"
            << "TP311"
            << "12-2"
            << "-"
            << "" << true << QStringList { "TP311|4|1", "TP311|12|1" };
        // A key, number and mode already held adds no duplicate row.
        QTest::newRow("number held already adds nothing") << "1"
                                                          << "TP311"
                                                          << "4"
                                                          << "-"
                                                          << "" << true << start;
        // The former registration TP311/4 is removed and TP312/1 added, so only the new row is
        // left.
        QTest::newRow("class changed moves the number")
            << "1"
            << "TP312"
            << "1"
            << "TP311"
            << "4" << true << QStringList { "TP312|1|1" };
        // The new number has the same key as the former one, so the former row stays beside the
        // new 5.
        QTest::newRow("same key keeps the former row")
            << "1"
            << "TP311"
            << "5"
            << "TP311"
            << "4" << true << QStringList { "TP311|4|1", "TP311|5|1" };
        // Mode is part of a row's identity: TP311/4 under mode 2 is added next to the mode-1 row.
        QTest::newRow("same key and number in another mode is another row")
            << "2"
            << "TP311"
            << "4"
            << "-"
            << "" << true << QStringList { "TP311|4|1", "TP311|4|2" };
        // An empty shelf number registers nothing and still reports success.
        QTest::newRow("no shelf number registers nothing") << "1"
                                                           << "TP311"
                                                           << ""
                                                           << "-"
                                                           << "" << true << start;
        // "12a" is not a whole number, so ok is false and the register is untouched; the former
        // TP311/4 is not released either.
        QTest::newRow("number part not a whole number") << "1"
                                                        << "TP312"
                                                        << "12a-1"
                                                        << "TP311"
                                                        << "4" << false << start;
    }
    void registerShelfNumber()
    {
        QFETCH(QString, mode);
        QFETCH(QString, key);
        QFETCH(QString, shelf);
        QFETCH(QString, beforeKey);
        QFETCH(QString, beforeShelf);
        QFETCH(bool, ok);
        QFETCH(QStringList, expected);
        fillRegister(db(), { "TP311|4|1" });
        m_tree->state().ShelfNoMode = mode;
        std::optional<ShelfRegistration> before;
        // "-" stands for a title with no earlier registration and leaves the optional empty.
        if (beforeKey != u"-")
            before = ShelfRegistration { beforeKey, shelfNumberPart(beforeShelf) };
        const ShelfRegisterOutcome outcome = lectora::registerShelfNumber(
            db(), m_tree->state(), { key, shelfNumberPart(shelf) }, before);
        QCOMPARE(outcome.ok, ok);
        // A message is expected exactly when registration fails.
        QCOMPARE(outcome.message.isEmpty(), ok);
        QCOMPARE(registerRows(db()), expected);
    }

    void releaseGivesTheHighestNumberAgain()
    {
        // Number 3 of TP311 is held under mode 1 and also under mode 2.
        fillRegister(db(), { "TP311|1|1", "TP311|2|1", "TP311|3|1", "TP311|3|2" });
        releaseShelfNumber(db(), m_tree->state(), { "TP311", "3" });
        // Releasing 3 under the tree's default mode removes only the mode-1 row, so 3 is handed
        // out again while the mode-2 row stays.
        QCOMPARE(NextSequenceNo(db(), m_tree->state(), "TP311"), QStringLiteral("3"));
        QCOMPARE(registerRows(db()), (QStringList { "TP311|1|1", "TP311|2|1", "TP311|3|2" }));
    }

    void givenNumberBrowse_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("class number, by call number")
            << "1"
            << "索书号" << QStringList { "TP311/2", "TP311/1" };
        QTest::newRow("first author, by shelf number") << "2"
                                                       << "排架号" << QStringList { "2", "1" };
        QTest::newRow("running number, all titles") << "3"
                                                    << "排架号" << QStringList { "3", "2", "1" };
    }
    void givenNumberBrowse()
    {
        QFETCH(QString, mode);
        QFETCH(QString, caption);
        QFETCH(QStringList, numbers);
        // RK1 and RK2 share class TP311 and author O'Brien; RK3 differs in both; RK2 has an empty
        // publisher.
        const char *titles[][6] = { { "RK1", "TP311", "1", "TP311/1", "O'Brien", "清华大学出版社" },
            { "RK2", "TP311", "2", "TP311/2", "O'Brien", "" },
            { "RK3", "I247", "3", "I247/3", "巴金", "人民文学出版社" } };
        for (const auto &t : titles)
            execSql(db(),
                QStringLiteral("INSERT INTO TSG_TSGC (SJHRK, FLH, PJH, SSH, DYZRZ, CBZ, "
                               "CBD, TITLE) VALUES (?, ?, ?, ?, ?, ?, '北京', '书')"),
                { t[0], t[1], t[2], t[3], t[4], textValue(QString::fromUtf8(t[5])) });
        m_tree->state().ShelfNoMode = mode;
        // The browse is built only from the state, class and author; the apostrophe travels in
        // browse.values.
        const GivenNumberBrowse browse
            = lectora::givenNumberBrowse(m_tree->state(), "TP311", "O'Brien");
        QCOMPARE(browse.numberCaption, caption);
        // The helper only supplies SQL and bound values; the test runs them.
        QSqlQuery query = execSql(db(), browse.sql, browse.values);
        QStringList found;
        QStringList publishers;
        while (query.next()) {
            // The first column is the given number: a call number in mode 1, a shelf number
            // otherwise.
            found << query.value(0).toString();
            publishers << query.value(QStringLiteral("CBZ")).toString();
        }
        QCOMPARE(found, numbers);
        QVERIFY(publishers.contains(QStringLiteral("清华大学出版社/北京")));
        // The title without a publisher still reads "/北京", so the place is joined even when the
        // publisher is empty.
        QVERIFY(publishers.contains(QStringLiteral("/北京")));
        // The count text uses the number of rows found.
        QCOMPARE(givenNumberCountText(int(found.size())),
            QStringLiteral("共 %1 种").arg(numbers.size()));
    }
};

// No QApplication is needed, because these tests use no widgets.
QTEST_GUILESS_MAIN(TestCallNumbers)
#include "tst_call_numbers.moc"
