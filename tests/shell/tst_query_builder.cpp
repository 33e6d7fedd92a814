/*
 * Tests the query builder and the sort dialog against a small catalogue table described by its own
 * fsysdata dictionary rows. The builder tests turn condition lists into SELECT statements with
 * bound values, check which texts, fields and order clauses are refused, and check how use counts
 * are ordered and written back. The dialog tests register an onDialog callback first; the callback
 * drives the widgets, and then the run function opens the dialog and hands it to that callback.
 * init builds a fresh tree and catalogue before each test function, so no test sees another's
 * conditions, use counts or rows.
 */
#include "shell/query_builder.h"
#include "shell/query_builder_dialog.h"
#include "shell/sort_dialog.h"
#include "shell/sort_order.h"

#include "catalog/write_off_window.h"
#include "periodicals/periodical_tables.h"
#include "periodicals/volume_write_off_window.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "shell/app_state.h"
#include "shell/feature_window.h"
#include "test_tree.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace lectora;

namespace {

// The dictionary rows are keyed by this upper-case name; statements() passes the lower-case
// spelling as the table to search, and the builder accepts it too.
const QString kTable = QStringLiteral("TSG_QTEST");

// A small catalogue table with its dictionary rows: texts, a date, a number and an
// integer, plus a logical field the builder does not offer.
void makeCatalogue(QSqlDatabase db)
{
    // Only TXMBH through CS are filled by the rows below, so ZJNO and JCYES stay null in every
    // row.
    execSql(db,
        QStringLiteral("CREATE TABLE TSG_QTEST (Mey INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "TXMBH TEXT, TITLE TEXT, DJRQ TEXT, JG REAL, CS INTEGER, "
                       "ZJNO TEXT, JCYES INTEGER)"));
    // Each entry is field, type code, length, caption and use count as text. The counts are chosen
    // to test ordering: "10" must sort before "9" as a number, "x" reads as 0, and 32767 is the
    // top count, which stays put when the field is counted again.
    const QList<QVariantList> fields {
        { "TXMBH", "A", 20, "登记号", "9" },
        { "TITLE", "A", 60, "正题名", "10" },
        { "DJRQ", "D", 0, "登记日期", "0" },
        { "JG", "N", 0, "价格", "x" },
        { "CS", "I", 0, "册数", "32767" },
        { "ZJNO", "A", 10, "借书证号", "1" },
        { "JCYES", "L", 0, "借出否", "99" },
    };
    // The pre-increment makes the keys 90001 to 90007; poisonedDictionaryNameIsRefused uses 90100,
    // clear of them.
    int key = 90000;
    for (const QVariantList &f : fields)
        execSql(db,
            QStringLiteral("INSERT INTO fsysdata (KEY, Fsystem, Ftable, Ffield, Ftype, Flength, "
                           "Fdec, Fcname, Ffrequence) VALUES (?, 'TSG', ?, ?, ?, ?, 0, ?, ?)"),
            { ++key, kTable, f.at(0), f.at(1), f.at(2), f.at(3), f.at(4) });
    // The titles carry a literal %, a literal _, double quotes, a quote-and-OR text and, in row
    // 0005, a null string, so each can be searched for as typed. The "an empty text finds the
    // blank field" case expects that null title to match an empty value.
    const QList<QVariantList> rows {
        { "0001", "中国历史", "2001-03-05", 12.5, 1 },
        { "0002", "100%纯净", "2001-03-06", 30.0, 2 },
        { "0003", "a_b \"引号\" 书", "2002-01-01", 8.0, 3 },
        { "0004", "x' OR '1'='1", "2003-05-01", 9.0, 4 },
        { "0005", QVariant(QMetaType::fromType<QString>()), "2004-01-01", 1.0, 5 },
    };
    for (const QVariantList &r : rows)
        execSql(db,
            QStringLiteral("INSERT INTO TSG_QTEST (TXMBH, TITLE, DJRQ, JG, CS) VALUES (?, ?, ?, "
                           "?, ?)"),
            r);
}

// Looks the field up among the offered fields with nothing excluded; a field that is not offered,
// such as the logical JCYES, yields a default QueryField.
QueryField fieldNamed(QSqlDatabase db, const QString &name)
{
    for (const QueryField &f : loadQueryFields(db, kTable, {}))
        if (f.field == name)
            return f;
    return {};
}

// Runs the built statement with its bound values and returns the TXMBH of each row in the order
// the database gives them.
QStringList matched(QSqlDatabase db, const BuiltStatement &statement)
{
    QSqlQuery query = execSql(db, statement.sql, statement.values);
    QStringList keys;
    while (query.next())
        keys << query.value(QStringLiteral("TXMBH")).toString();
    return keys;
}

// One condition written as "connective field relation value", e.g. "or TITLE 6 史".
struct Typed
{
    // Every case in statements_data gives its first condition Connective::None.
    Connective connective;
    QString field;
    QueryRelation relation;
    QString value;
};

// Writes a PNG only when LECTORA_SCREENSHOT_DIR is set; with the variable unset or empty nothing
// is grabbed.
void saveShot(QWidget &widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("LECTORA_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        widget.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

// QTest data columns need a registered metatype, so QList<Typed> must be declared before addColumn
// and QFETCH can use it.
Q_DECLARE_METATYPE(QList<Typed>)

class TestQueryBuilder : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void statements_data();
    void statements();
    void valuesAreNeverStatementText();
    void valuesThatDoNotConvert();
    void orderClauses_data();
    void orderClauses();
    void fieldListAndUseCounts();
    void conditionList();
    void dialogSearchAndCancel();
    void dialogRefusesPatternOnDates();
    void dialogWalkedByKeys();
    void dialogHandsBackThePickedRow_data();
    void dialogHandsBackThePickedRow();
    void writeOffWindowsTakeThePickedRow_data();
    void writeOffWindowsTakeThePickedRow();
    void poisonedDictionaryNameIsRefused();
    void sortOrderText();
    void sortDialog();
    void sortDialogGridAndDuplicates();

private:
    std::unique_ptr<test::TestTree> m_tree;
    std::unique_ptr<test::ScriptedInteraction> m_ui;
};

// Runs before each test function: a new tree opened as super user, the catalogue and its
// dictionary rows added, and a new scripted interaction that records the messages shown.
void TestQueryBuilder::init()
{
    m_tree = std::make_unique<test::TestTree>();
    m_tree->openAsSuperUser();
    makeCatalogue(m_tree->db());
    m_ui = std::make_unique<test::ScriptedInteraction>();
}

// The interaction is dropped before the tree it was built over.
void TestQueryBuilder::cleanup()
{
    m_ui.reset();
    m_tree.reset();
}

// Each row gives the conditions as typed, the order clause and the TXMBH values expected; an empty
// order means the expected list is compared sorted.
void TestQueryBuilder::statements_data()
{
    QTest::addColumn<QList<Typed>>("conditions");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("rows");
    using R = QueryRelation;
    const auto none = Connective::None;
    const auto andC = Connective::And;
    const auto orC = Connective::Or;

    QTest::newRow("no condition: every row in the caller's order")
        << QList<Typed> {} << "ORDER BY TXMBH DESC"
        << QStringList { "0005", "0004", "0003", "0002", "0001" };
    // AND binds tighter: 0001 OR (0002 AND CS = 3) keeps only 0001, since row 0002 has CS 2.
    QTest::newRow("A or B and C: B and C bind tighter")
        << QList<Typed> { { none, "TXMBH", R::Equal, "0001" }, { orC, "TXMBH", R::Equal, "0002" },
               { andC, "CS", R::Equal, "3" } }
        << "" << QStringList { "0001" };
    // 0001 OR (0003 AND CS >= 3): row 0003 has CS 3, so both 0001 and 0003 match.
    QTest::newRow("A or B and C: both of B and C")
        << QList<Typed> { { none, "TXMBH", R::Equal, "0001" }, { orC, "TXMBH", R::Equal, "0003" },
               { andC, "CS", R::GreaterOrEqual, "3" } }
        << "ORDER BY TXMBH" << QStringList { "0001", "0003" };
    QTest::newRow("contains a typed %")
        << QList<Typed> { { none, "TITLE", R::Contains, "%" } } << "" << QStringList { "0002" };
    QTest::newRow("contains a typed _")
        << QList<Typed> { { none, "TITLE", R::Contains, "_" } } << "" << QStringList { "0003" };
    // No title begins with the two characters "a%"; row 0003 begins with "a_", so % must not act
    // as a wildcard here.
    QTest::newRow("begins with, wildcard taken literally")
        << QList<Typed> { { none, "TITLE", R::BeginsWith, "a%" } } << "" << QStringList {};
    QTest::newRow("begins with") << QList<Typed> { { none, "TITLE", R::BeginsWith, "a_b" } } << ""
                                 << QStringList { "0003" };
    QTest::newRow("contains Chinese")
        << QList<Typed> { { none, "TITLE", R::Contains, "历史" } } << "" << QStringList { "0001" };
    QTest::newRow("a typed double quote is compared as typed")
        << QList<Typed> { { none, "TITLE", R::Equal, "a_b \"引号\" 书" } } << ""
        << QStringList { "0003" };
    QTest::newRow("date of the fifth of March 2001")
        << QList<Typed> { { none, "DJRQ", R::Equal, "2001-03-05" } } << ""
        << QStringList { "0001" };
    // After 2001-03-05 and before 2003-01-01 leaves 0002 (2001-03-06) and 0003 (2002-01-01); 0004
    // of 2003-05-01 is past the upper bound.
    QTest::newRow("dates after it") << QList<Typed> { { none, "DJRQ", R::Greater, "2001-03-05" },
        { andC, "DJRQ", R::Less, "2003-01-01" } }
                                    << "ORDER BY DJRQ" << QStringList { "0002", "0003" };
    // Compared as text, "12.5" would sort below "9"; only a numeric comparison gives 12.5 and 30.0
    // but not 8.0.
    QTest::newRow("numbers compare as numbers") << QList<Typed> { { none, "JG", R::Greater, "9" } }
                                                << "ORDER BY JG" << QStringList { "0001", "0002" };
    // CS other than 1 and at most 2 leaves row 0002 alone.
    QTest::newRow("not equal") << QList<Typed> { { none, "CS", R::NotEqual, "1" },
        { andC, "CS", R::LessOrEqual, "2" } }
                               << "" << QStringList { "0002" };
    QTest::newRow("an empty text finds the blank field")
        << QList<Typed> { { none, "TITLE", R::Equal, "" } } << "" << QStringList { "0005" };
}

// Each condition takes the value page of its field's type, as the dialog would; ZJNO and JCYES are
// left out of the allowed fields.
void TestQueryBuilder::statements()
{
    QFETCH(QList<Typed>, conditions);
    QFETCH(QString, order);
    QFETCH(QStringList, rows);
    QSqlDatabase db = m_tree->db();
    QueryConditionList list;
    for (const Typed &t : conditions) {
        const QueryField f = fieldNamed(db, t.field);
        list.add(t.connective, f, t.relation, valuePageOf(f.type), t.value);
    }
    const QStringList allowed { "TXMBH", "TITLE", "DJRQ", "JG", "CS" };
    const BuiltStatement statement
        = buildQueryStatement(db, QStringLiteral("tsg_qtest"), list.conditions(), order, allowed);
    // One bound value per condition shows that no typed value was written into the statement text.
    QCOMPARE(statement.values.size(), conditions.size());
    QStringList found = matched(db, statement);
    // With no ORDER BY the row order is not fixed, so the found keys are sorted before comparing
    // with the expected list.
    if (order.isEmpty())
        found.sort();
    QCOMPARE(found, rows);
}

// Each text shaped like statement syntax is searched with Equal and with Contains; the statement
// text must never contain it, and only the first one, the literal title of row 0004, matches
// anything.
void TestQueryBuilder::valuesAreNeverStatementText()
{
    QSqlDatabase db = m_tree->db();
    const QStringList allowed { "TITLE" };
    const QueryField title = fieldNamed(db, QStringLiteral("TITLE"));
    for (const QString &typed : { QStringLiteral("x' OR '1'='1"), QStringLiteral("\" OR 1=1 --"),
             QStringLiteral("'); DROP TABLE TSG_QTEST; --") }) {
        for (QueryRelation relation : { QueryRelation::Equal, QueryRelation::Contains }) {
            QueryConditionList list;
            list.add(Connective::None, title, relation, ValuePage::Str, typed);
            const BuiltStatement s
                = buildQueryStatement(db, kTable, list.conditions(), {}, allowed);
            QVERIFY2(!s.sql.contains(typed), qPrintable(s.sql));
            const QStringList rows = matched(db, s);
            QCOMPARE(
                rows, typed.startsWith(QLatin1Char('x')) ? QStringList { "0004" } : QStringList {});
        }
    }
    // The DROP TABLE text was only ever a compared value, so the table is still there.
    QVERIFY(tableExists(db, kTable));
    QueryConditionList list;
    list.add(Connective::None, title, QueryRelation::Contains, ValuePage::Str, QStringLiteral("%"));
    const BuiltStatement s = buildQueryStatement(db, kTable, list.conditions(), {}, allowed);
    // The exact statement: the field is double-quoted and LIKE names backslash as its escape
    // character.
    QCOMPARE(s.sql, QStringLiteral("SELECT * FROM TSG_QTEST WHERE (\"TITLE\" LIKE ? ESCAPE '\\')"));
    // For Contains the typed % becomes \% and is wrapped in two wildcards: the value is % then \%
    // then %.
    QCOMPARE(s.values, QVariantList { QStringLiteral("%\\%%") });
    // A table or field that is not the dictionary's never reaches the statement.
    QVERIFY_THROWS_EXCEPTION(QueryBuildError,
        buildQueryStatement(db, QStringLiteral("TSG_QTEST; DROP TABLE x"), {}, {}, allowed));
    // A field whose name is not a column throws at build time, even though the condition list
    // accepted it.
    QueryField bad = title;
    bad.field = QStringLiteral("1=1 OR TITLE");
    QueryConditionList badList;
    badList.add(Connective::None, bad, QueryRelation::Equal, ValuePage::Str, QStringLiteral("x"));
    QVERIFY_THROWS_EXCEPTION(
        QueryBuildError, buildQueryStatement(db, kTable, badList.conditions(), {}, allowed));
}

// A non-numeric value for an integer field is accepted by add and refused only when the statement
// is built.
void TestQueryBuilder::valuesThatDoNotConvert()
{
    QSqlDatabase db = m_tree->db();
    QueryConditionList list;
    list.add(Connective::None, fieldNamed(db, QStringLiteral("CS")), QueryRelation::Equal,
        ValuePage::Int, QStringLiteral("abc"));
    QVERIFY_THROWS_EXCEPTION(
        QueryBuildError, buildQueryStatement(db, kTable, list.conditions(), {}, { "CS" }));
    // An incomplete date is refused when it is added.
    QVERIFY_THROWS_EXCEPTION(QueryBuildError,
        list.add(Connective::And, fieldNamed(db, QStringLiteral("DJRQ")), QueryRelation::Equal,
            ValuePage::Time, QStringLiteral("2001-03-")));
    // The refused date was not added, so the list still holds only the CS condition.
    QCOMPARE(list.size(), 1);
}

// Accepted: empty, known fields with ASC or DESC, any letter case, extra blanks. Refused: an
// unknown field, a second statement, a sub-select, a comment, a clause without ORDER BY and one
// with WHERE.
void TestQueryBuilder::orderClauses_data()
{
    QTest::addColumn<QString>("clause");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("two fields") << "ORDER BY TITLE,TXMBH DESC" << true;
    QTest::newRow("any case, blanks") << "order by  title asc , cs" << true;
    QTest::newRow("unknown field") << "ORDER BY PASSWORD" << false;
    QTest::newRow("a second statement") << "ORDER BY TITLE; DROP TABLE TSG_QTEST" << false;
    QTest::newRow("a sub-select") << "ORDER BY (SELECT 1)" << false;
    QTest::newRow("a comment") << "ORDER BY TITLE -- x" << false;
    QTest::newRow("no ORDER BY") << "TITLE" << false;
    QTest::newRow("a condition") << "WHERE 1=1 ORDER BY TITLE" << false;
}

// A refused clause is dropped while the search still returns all five rows; ORDER shows up in the
// statement only for an accepted, non-empty clause.
void TestQueryBuilder::orderClauses()
{
    QFETCH(QString, clause);
    QFETCH(bool, accepted);
    const QStringList fields { "TXMBH", "TITLE", "CS" };
    QCOMPARE(isAcceptedOrderClause(clause, fields), accepted);
    // A refused clause is left out of the statement; the search still runs.
    const BuiltStatement s = buildQueryStatement(m_tree->db(), kTable, {}, clause, fields);
    QCOMPARE(
        s.sql.contains(QLatin1String("ORDER"), Qt::CaseInsensitive), accepted && !clause.isEmpty());
    QCOMPARE(matched(m_tree->db(), s).size(), 5);
}

// The exclusion is written with carets around the field name, as in the dialog requests below.
void TestQueryBuilder::fieldListAndUseCounts()
{
    QSqlDatabase db = m_tree->db();
    QList<QueryField> fields = loadQueryFields(db, kTable, QStringLiteral("^ZJNO^"));
    QStringList names;
    for (const QueryField &f : fields)
        names << f.field;
    // Counts compare as numbers (10 before 9); a count that is no number is 0; logical
    // fields and excluded fields are not offered.
    QCOMPARE(names, (QStringList { "CS", "TITLE", "TXMBH", "DJRQ", "JG" }));
    QCOMPARE(fields.at(4).useCount, 0);
    // DJRQ is a date: it reads length 10 although its dictionary row says 0.
    QCOMPARE(fields.at(3).length, 10);

    // Every offered field is counted once and saved: TITLE goes 10 to 11, JG from its unreadable
    // "x" to 1, CS stays at 32767, and ZJNO, not offered, keeps its 1.
    for (QueryField &f : fields)
        countQueryFieldPick(f);
    saveQueryUseCounts(db, kTable, fields);
    auto stored = [&](const QString &field) {
        return scalar(db,
            QStringLiteral("SELECT Ffrequence FROM fsysdata WHERE Ftable = ? AND Ffield = ?"),
            { kTable, field })
            .toString();
    };
    QCOMPARE(stored("CS"), QStringLiteral("32767"));
    QCOMPARE(stored("TITLE"), QStringLiteral("11"));
    QCOMPARE(stored("JG"), QStringLiteral("1"));
    QCOMPARE(stored("ZJNO"), QStringLiteral("1")); // not offered: kept
}

// Each line reads connective, caption, relation and value; dates show as month/day/year, and the
// first condition shows no connective even though it was added with Or.
void TestQueryBuilder::conditionList()
{
    QSqlDatabase db = m_tree->db();
    QueryConditionList list;
    list.add(Connective::Or, fieldNamed(db, "TITLE"), QueryRelation::Contains, ValuePage::Str,
        QStringLiteral("史"));
    list.add(Connective::Or, fieldNamed(db, "DJRQ"), QueryRelation::Equal, ValuePage::Time,
        QStringLiteral("2001-03-05"));
    list.add(Connective::And, fieldNamed(db, "CS"), QueryRelation::Greater, ValuePage::Int,
        QStringLiteral("2"));
    QCOMPARE(list.lines(),
        (QStringList { "正题名包含\"史\"", "或者登记日期等于\"3/5/2001\"", "并且册数大于2" }));
    // Removing the first condition makes the date condition first, and its connective becomes None
    // so the statement cannot start with OR.
    list.remove(0);
    QCOMPARE(list.lines(), (QStringList { "登记日期等于\"3/5/2001\"", "并且册数大于2" }));
    QCOMPARE(list.conditions().first().connective, Connective::None);
    // An index past the end removes nothing.
    list.remove(7);
    QCOMPARE(list.size(), 2);
}

// CardNoLength sets the width a card number is padded to. The request names the dictionary table,
// the table to search, the caller's order and an exclusion of JG, which is why 价格 is not offered.
void TestQueryBuilder::dialogSearchAndCancel()
{
    QSqlDatabase db = m_tree->db();
    m_tree->state().CardNoLength = 6;
    QSqlQueryModel target;
    const QueryRequest request { kTable, QStringLiteral("tsg_qtest"),
        QStringLiteral("ORDER BY TXMBH"), QStringLiteral("^JG^") };
    // Search, then confirm.
    m_ui->onDialog([&](QDialog &dialog) {
        auto &q = static_cast<QueryBuilderDialog &>(dialog);
        // QCOMPARE and QVERIFY return from the enclosing function on failure; inside this void
        // lambda that is allowed, and the outer callback can still return the dialog's result.
        [&] {
            QCOMPARE(q.windowTitle(), QStringLiteral("数据查询"));
            QVERIFY(!q.Button1->isEnabled());
            QCOMPARE(q.dbcomboboxzd->findText(QStringLiteral("价格")), -1);
            // Adding with no field picked only shows a message; the next add, with a field but no
            // relation, shows another.
            q.Buttonzj->click();
            QCOMPARE(m_ui->texts().last(), QStringLiteral("   请选择好检索字段。 "));
            q.dbcomboboxzd->setCurrentIndex(q.dbcomboboxzd->findText(QStringLiteral("正题名")));
            QCOMPARE(q.nottime->currentWidget(), q.editstr);
            q.Buttonzj->click();
            QCOMPARE(m_ui->texts().last(), QStringLiteral("   请选择好检索关系。 "));
            q.dbcomboboxgx->setCurrentIndex(int(QueryRelation::Contains));
            q.editstr->setText(QStringLiteral("%"));
            q.Buttonzj->click();
            // The toggle makes the next condition join with Or, shown as 或者 in the second line.
            q.SpeedButtonhz->click();
            q.dbcomboboxzd->setCurrentIndex(q.dbcomboboxzd->findText(QStringLiteral("登记日期")));
            // Picking a date field switches the value page from the text edit to the date edit.
            QCOMPARE(q.nottime->currentWidget(), q.edittime);
            q.dbcomboboxgx->setCurrentIndex(int(QueryRelation::Equal));
            q.edittime->setText(QStringLiteral("2001-03-05"));
            q.Buttonzj->click();
            QCOMPARE(q.ListBoxzz->count(), 2);
            QCOMPARE(q.ListBoxzz->item(1)->text(), QStringLiteral("或者登记日期等于\"3/5/2001\""));
            QCOMPARE(q.ListBoxzz->currentRow(), 1);
            q.show();
            saveShot(q, QStringLiteral("query_conditions"));
            // Turning to the results page runs the search into the caller's model: 0002 holds a %,
            // 0001 has the date, so two rows, and confirming becomes possible.
            q.PageControl1->setCurrentIndex(1);
            QVERIFY(q.Button1->isEnabled());
            QCOMPARE(target.rowCount(), 2);
            saveShot(q, QStringLiteral("query_results"));
            q.Button1->click();
        }();
        return q.result();
    });
    const auto statement
        = runQueryBuilder(nullptr, m_tree->state(), m_tree->db(), request, &target);
    QVERIFY(statement);
    QCOMPARE(target.rowCount(), 2);
    QCOMPARE(target.record(0).value("TXMBH").toString(), QStringLiteral("0001"));
    // The handed-back statement keeps both bound values: the escaped pattern and the date as
    // typed.
    QCOMPARE(statement->values, (QVariantList { "%\\%%", "2001-03-05" }));

    // A card number is padded when its edit is left; cancel after a search still clears
    // the caller's model and writes the use counts.
    m_ui->clear();
    m_ui->onDialog([&](QDialog &dialog) {
        auto &q = static_cast<QueryBuilderDialog &>(dialog);
        [&] {
            // Leaving the card number edit pads it to the six digits of CardNoLength: empty
            // becomes 000000 and " 42", its blank dropped, becomes 000042.
            q.dbcomboboxzd->setCurrentIndex(q.dbcomboboxzd->findText(QStringLiteral("借书证号")));
            emit q.editstr->editingFinished();
            QCOMPARE(q.editstr->text(), QStringLiteral("000000"));
            q.editstr->setText(QStringLiteral(" 42"));
            emit q.editstr->editingFinished();
            QCOMPARE(q.editstr->text(), QStringLiteral("000042"));
            q.dbcomboboxzd->setCurrentIndex(q.dbcomboboxzd->findText(QStringLiteral("册数")));
            q.dbcomboboxgx->setCurrentIndex(0);
            q.editint->setText(QStringLiteral("abc"));
            q.Buttonzj->click();
            // The search is tried on turning the page; the builder's refusal of "abc" is shown
            // under the dialog's own words.
            q.PageControl1->setCurrentIndex(1);
            // The dialog's words, and under them the value it could not take.
            QCOMPARE(
                m_ui->texts(), QStringList { QStringLiteral("选择关系错误！\n“abc”不是数字") });
            QVERIFY(!q.isOpen());
            // Deleting that condition and turning the page again searches with no conditions, so
            // all five rows arrive.
            q.ListBoxzz->setCurrentRow(0);
            q.Buttonsc->click();
            q.PageControl1->setCurrentIndex(0);
            q.PageControl1->setCurrentIndex(1);
            QCOMPARE(target.rowCount(), 5);
            q.Button2->click();
        }();
        return q.result();
    });
    // Cancel returns no statement and empties the caller's model; the counts are still written:
    // ZJNO, picked once, goes 1 to 2, and CS stays at 32767.
    QVERIFY(!runQueryBuilder(nullptr, m_tree->state(), m_tree->db(), request, &target));
    QCOMPARE(target.rowCount(), 0);
    QCOMPARE(scalar(db,
                 QStringLiteral("SELECT Ffrequence FROM fsysdata WHERE Ftable = ? AND "
                                "Ffield = 'ZJNO'"),
                 { kTable })
                 .toString(),
        QStringLiteral("2"));
    QCOMPARE(scalar(db,
                 QStringLiteral("SELECT Ffrequence FROM fsysdata WHERE Ftable = ? AND "
                                "Ffield = 'CS'"),
                 { kTable })
                 .toString(),
        QStringLiteral("32767"));
}

// By keys alone: Enter walks field, relation and value on to "增加（&I）" (the join
// toggles are no stop of the walk; Alt+A and Alt+O set them), and Enter there goes on to
// the page tabs.
void TestQueryBuilder::dialogWalkedByKeys()
{
    // Without a field, relation and value stop, the walk ends on the add button; a Return there
    // moves focus to the page tabs without adding.
    QSqlQueryModel target;
    const QueryRequest request { kTable, QStringLiteral("tsg_qtest"),
        QStringLiteral("ORDER BY TXMBH"), QStringLiteral("^JG^") };
    m_ui->onDialog([&](QDialog &dialog) {
        auto &q = static_cast<QueryBuilderDialog &>(dialog);
        [&] {
            q.show();
            QVERIFY(QTest::qWaitForWindowActive(&q));
            const auto key = [&q](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
                QTest::keyClick(q.windowHandle(), k, modifiers);
            };
            // The field list has the focus when the dialog opens, so the first Return starts the
            // walk there.
            QCOMPARE(QApplication::focusWidget(), q.dbcomboboxzd);
            q.dbcomboboxzd->setCurrentIndex(q.dbcomboboxzd->findText(QStringLiteral("正题名")));
            key(Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), q.dbcomboboxgx);
            q.dbcomboboxgx->setCurrentIndex(int(QueryRelation::Contains));
            key(Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), q.editstr);
            QTest::keyClicks(q.editstr, QStringLiteral("%"));
            key(Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), q.Buttonzj);
            // An accelerator presses its button a moment later, as it is seen going down.
            key(Qt::Key_O, Qt::AltModifier);
            QTRY_VERIFY(q.SpeedButtonhz->isChecked());
            key(Qt::Key_A, Qt::AltModifier);
            QTRY_VERIFY(q.SpeedButtonbq->isChecked());
            // The two toggles do not take the focus, so it stays on the add button.
            QCOMPARE(QApplication::focusWidget(), q.Buttonzj);
            key(Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), q.PageControl1->tabBar());
            QCOMPARE(q.ListBoxzz->count(), 0);
            key(Qt::Key_I, Qt::AltModifier);
            QTRY_COMPARE(q.ListBoxzz->count(), 1);
            q.Button2->click();
        }();
        return q.result();
    });
    QVERIFY(!runQueryBuilder(nullptr, m_tree->state(), m_tree->db(), request, &target));
    // A whole walk by keys shows no message.
    QCOMPARE(m_ui->texts(), QStringList {});
}

// The relation is picked before the inner lambda so the refusal message is already recorded when
// the checks run.
void TestQueryBuilder::dialogRefusesPatternOnDates()
{
    QSqlQueryModel target;
    m_ui->onDialog([&](QDialog &dialog) {
        auto &q = static_cast<QueryBuilderDialog &>(dialog);
        q.dbcomboboxzd->setCurrentIndex(q.dbcomboboxzd->findText(QStringLiteral("登记日期")));
        q.dbcomboboxgx->setCurrentIndex(int(QueryRelation::BeginsWith));
        [&] {
            QCOMPARE(m_ui->texts(), QStringList { QStringLiteral("选择关系错误！") });
            // The refused relation is put back to index 0.
            QCOMPARE(q.dbcomboboxgx->currentIndex(), 0);
            // An incomplete date adds nothing.
            q.edittime->setText(QStringLiteral("2001-03"));
            q.Buttonzj->click();
            QCOMPARE(q.ListBoxzz->count(), 0);
            QCOMPARE(m_ui->texts().size(), 2);
        }();
        q.reject();
        return q.result();
    });
    QVERIFY(!runQueryBuilder(
        nullptr, m_tree->state(), m_tree->db(), { kTable, kTable, {}, {} }, &target));
}

// The dictionary is data (the text import writes it): a field name that is no column
// of the table never reaches the statement, whatever it holds.
void TestQueryBuilder::poisonedDictionaryNameIsRefused()
{
    // The bad field name sits in a dictionary row under the caption 出版地, so the dialog offers it
    // like any other field.
    QSqlDatabase db = m_tree->db();
    execSql(db,
        QStringLiteral("INSERT INTO fsysdata (KEY, Fsystem, Ftable, Ffield, Ftype, Flength, Fdec, "
                       "Fcname, Ffrequence) VALUES (90100, 'TSG', ?, '1=1)OR(TITLE', 'A', 20, 0, "
                       "'出版地', '0')"),
        { kTable });
    QSqlQueryModel target;
    m_ui->onDialog([&](QDialog &dialog) {
        auto &q = static_cast<QueryBuilderDialog &>(dialog);
        [&] {
            q.dbcomboboxzd->setCurrentIndex(q.dbcomboboxzd->findText(QStringLiteral("出版地")));
            q.dbcomboboxgx->setCurrentIndex(int(QueryRelation::Equal));
            q.editstr->setText(QStringLiteral("zzz"));
            q.Buttonzj->click();
            q.PageControl1->setCurrentIndex(1);
            // The search is refused with a message naming the field, and the caller's model gets
            // no rows.
            QCOMPARE(m_ui->texts(),
                QStringList { QStringLiteral("选择关系错误！\n不能按字段 1=1)OR(TITLE 查询") });
            QCOMPARE(target.rowCount(), 0);
        }();
        q.reject();
        return q.result();
    });
    QVERIFY(!runQueryBuilder(
        nullptr, m_tree->state(), m_tree->db(), { kTable, kTable, {}, {} }, &target));
}

// Captions are joined by +, and " 降序" after a caption marks it descending; buildSortOrder maps
// captions back to field names through the given list.
void TestQueryBuilder::sortOrderText()
{
    const QList<SortField> fields { { "TITLE", "正题名" }, { "TXMBH", "登记号" } };
    const QList<SortEntry> entries = parseSortOrderText(QStringLiteral("正题名+登记号 降序"));
    QCOMPARE(entries, (QList<SortEntry> { { "正题名", false }, { "登记号", true } }));
    QCOMPARE(buildSortOrder(entries, fields),
        (SortOrder { "ORDER BY TITLE,TXMBH DESC", "正题名+登记号 降序" }));
    // No entries give an empty SortOrder, both clause and text.
    QCOMPARE(buildSortOrder({}, fields), SortOrder {});
    // A caption the dictionary no longer has is dropped from both forms.
    QCOMPARE(buildSortOrder({ { "旧字段", false }, { "登记号", false } }, fields),
        (SortOrder { "ORDER BY TXMBH", "登记号" }));
    const QString line = sortEntryLine({ "正题名", true });
    // For this three-character caption the line is the caption, 19 blanks and the ↓ arrow;
    // sortEntryOfLine reads the same entry back from it.
    QCOMPARE(line, QStringLiteral("正题名") + QString(19, QLatin1Char(' ')) + QStringLiteral("↓"));
    QCOMPARE(sortEntryOfLine(line), (SortEntry { "正题名", true }));
}

// The second member of the request is left unset here; when it is set, as in
// sortDialogGridAndDuplicates, it narrows the offered fields.
void TestQueryBuilder::sortDialog()
{
    const SortOrder saved { "ORDER BY TITLE,TXMBH DESC", "正题名+登记号 降序" };
    // Confirming a saved order unchanged hands back the same text and clause.
    m_ui->onDialog([&](QDialog &dialog) {
        auto &d = static_cast<SortDialog &>(dialog);
        [&] {
            QCOMPARE(d.ListBoxFldOrder->count(), 2);
            QVERIFY(d.ListBoxFldOrder->item(1)->text().endsWith(QStringLiteral("↓")));
            QVERIFY(d.ListBoxFldOrder->item(0)->text().endsWith(QStringLiteral("↑")));
            // All seven dictionary fields are offered for sorting, the logical JCYES among them.
            QCOMPARE(d.ListBoxFldSource->count(), 7);
            d.show();
            saveShot(d, QStringLiteral("sort_dialog"));
        }();
        d.BitBtnOK->click();
        return d.QDialog::result();
    });
    // Confirming the saved order unchanged hands back the same clause and text.
    QCOMPARE(runSortDialog(nullptr, m_tree->db(), { kTable, std::nullopt, saved }), saved);

    // Removing every entry clears both.
    m_ui->onDialog([&](QDialog &dialog) {
        auto &d = static_cast<SortDialog &>(dialog);
        // Deleting the last line moves the selection up to the one left; deleting that one too
        // disables delete and descending.
        d.ListBoxFldOrder->setCurrentRow(1);
        d.BitBtnDel->click();
        [&] { QCOMPARE(d.ListBoxFldOrder->currentRow(), 0); }();
        d.BitBtnDel->click();
        [&] { QVERIFY(!d.BitBtnDel->isEnabled() && !d.SpeedButtonDesc->isEnabled()); }();
        d.BitBtnOK->click();
        return d.QDialog::result();
    });
    QCOMPARE(runSortDialog(nullptr, m_tree->db(), { kTable, std::nullopt, saved }), SortOrder {});

    // A descending field is not added twice; "增加" walks down the source list and past
    // the last caption leaves none selected; "放弃" keeps the caller's order.
    m_ui->onDialog([&](QDialog &dialog) {
        auto &d = static_cast<SortDialog &>(dialog);
        [&] {
            // The first add refuses the field already in the order, though the source selection
            // still moves on to the next row.
            d.ListBoxFldSource->setCurrentRow(1); // 正题名, already there descending
            d.BitBtnAaa->click();
            QCOMPARE(d.ListBoxFldOrder->count(), 1);
            QVERIFY(!d.SpeedButtonUp->isEnabled());
            QCOMPARE(d.ListBoxFldSource->currentRow(), 2);
            // After adding the last source caption no source row stays selected, so the next add
            // only shows a message.
            d.ListBoxFldSource->setCurrentRow(d.ListBoxFldSource->count() - 1);
            d.BitBtnAaa->click();
            QCOMPARE(d.ListBoxFldOrder->count(), 2);
            QVERIFY(d.SpeedButtonUp->isEnabled());
            QVERIFY(d.ListBoxFldSource->selectedItems().isEmpty());
            d.BitBtnAaa->click();
            QCOMPARE(m_ui->texts(),
                QStringList { QStringLiteral("    您没有选择要移动的输出列，请选择．") });
            // Descending and Up act on the entry just added, 借出否, moving it to the top.
            d.SpeedButtonDesc->click();
            d.SpeedButtonUp->click();
            QCOMPARE(d.ListBoxFldOrder->currentRow(), 0);
            QCOMPARE(d.entries(), (QList<SortEntry> { { "借出否", true }, { "正题名", true } }));
        }();
        d.BitBtnCancel->click();
        return d.QDialog::result();
    });
    // Cancel gives back the caller's order unchanged, whatever was done in the dialog.
    QCOMPARE(runSortDialog(nullptr, m_tree->db(),
                 { kTable, std::nullopt, { "ORDER BY TITLE DESC", "正题名 降序" } }),
        (SortOrder { "ORDER BY TITLE DESC", "正题名 降序" }));
}

void TestQueryBuilder::sortDialogGridAndDuplicates()
{
    m_ui->onDialog([&](QDialog &dialog) {
        auto &d = static_cast<SortDialog &>(dialog);
        [&] {
            QCOMPARE(d.ListBoxFldSource->count(), 2);
            QCOMPARE(d.ListBoxFldSource->item(0)->text(), QStringLiteral("登记号"));
        }();
        d.reject();
        return d.QDialog::result();
    });
    // The given columns, matched without regard to case, limit the source list to TXMBH and CS, in
    // that order.
    runSortDialog(nullptr, m_tree->db(), { kTable, QStringList { "txmbh", "CS" }, {} });

    // With its trailing blank this caption duplicates TITLE's, which the dialog refuses by naming
    // DJRQ.
    execSql(m_tree->db(),
        QStringLiteral("UPDATE fsysdata SET Fcname = '正题名 ' WHERE Ftable = ? "
                       "AND Ffield = 'DJRQ'"),
        { kTable });
    m_ui->onDialog([&](QDialog &dialog) {
        auto &d = static_cast<SortDialog &>(dialog);
        [&] {
            QCOMPARE(m_ui->texts(),
                QStringList { QStringLiteral("    字段(DJRQ)的描述重复，系统无法进行排序设置．") });
            // With duplicate captions nothing is offered, but the caller's saved order is still
            // shown.
            QCOMPARE(d.ListBoxFldSource->count(), 0);
            QCOMPARE(d.ListBoxFldOrder->count(), 1);
        }();
        d.reject();
        return d.QDialog::result();
    });
    runSortDialog(nullptr, m_tree->db(), { kTable, std::nullopt, { "ORDER BY CS", "册数" } });
}

void TestQueryBuilder::dialogHandsBackThePickedRow_data()
{
    // A negative row picks nothing, so the first result row is handed back.
    QTest::addColumn<int>("picked"); // -1: none picked
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<QString>("barcode");
    QTest::newRow("third row, confirmed") << 2 << false << QStringLiteral("0003");
    QTest::newRow("last row, double click") << 4 << true << QStringLiteral("0005");
    QTest::newRow("none picked: the first") << -1 << false << QStringLiteral("0001");
}

void TestQueryBuilder::dialogHandsBackThePickedRow()
{
    QFETCH(int, picked);
    QFETCH(bool, doubleClick);
    QFETCH(QString, barcode);
    QSqlQueryModel target;
    m_ui->onDialog([&](QDialog &dialog) {
        auto &q = static_cast<QueryBuilderDialog &>(dialog);
        q.show();
        q.PageControl1->setCurrentIndex(1);
        if (picked >= 0) {
            QTableView *grid = q.DBGridcxjg;
            // The click lands in column 1 of the picked row; the double click both picks and
            // closes, so Button1 is not pressed.
            const QRect cell = grid->visualRect(target.index(picked, 1));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            if (doubleClick) {
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                return q.result();
            }
        }
        q.Button1->click();
        return q.result();
    });
    const QSqlRecord record = pickQueryRow(nullptr, m_tree->state(), m_tree->db(),
        { kTable, QStringLiteral("tsg_qtest"), QStringLiteral("ORDER BY TXMBH"), {} }, &target);
    // The model passed in gets the full search result as well as the picked record.
    QCOMPARE(target.rowCount(), 5);
    QCOMPARE(record.value(QStringLiteral("TXMBH")).toString(), barcode);

    // Cancelled: nothing is handed back.
    m_ui->onDialog([&](QDialog &dialog) {
        auto &q = static_cast<QueryBuilderDialog &>(dialog);
        q.PageControl1->setCurrentIndex(1);
        q.Button2->click();
        return q.result();
    });
    // A cancelled dialog hands back an empty record.
    QVERIFY(pickQueryRow(nullptr, m_tree->state(), m_tree->db(),
        { kTable, QStringLiteral("tsg_qtest"), {}, {} }, &target)
                .isEmpty());
}

void TestQueryBuilder::writeOffWindowsTakeThePickedRow_data()
{
    // Each row chooses the periodical volume write-off window or the book write-off window, and
    // how the pick is confirmed.
    QTest::addColumn<bool>("volumes"); // 期刊注销, else 图书注销
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("图书注销, third row confirmed") << false << false;
    QTest::newRow("图书注销, third row double-clicked") << false << true;
    // The volumes' builder closes by its button only.
    QTest::newRow("期刊注销, third row confirmed") << true << false;
}

// 查询, the third result row picked: the window shows that copy or volume, and
// "注销当前…" writes off that one and no other.
void TestQueryBuilder::writeOffWindowsTakeThePickedRow()
{
    // Five copies or bound volumes are added, numbered with 15 digits, 000000000000001 up to
    // 000000000000005.
    QFETCH(bool, volumes);
    QFETCH(bool, doubleClick);
    QSqlDatabase db = m_tree->db();
    for (int i = 1; i <= 5; ++i) {
        const QString key = QStringLiteral("RK%1").arg(i);
        const QString number = QString::number(i).rightJustified(15, u'0');
        if (volumes) {
            periodicals::insertRow(db, periodicals::kCatalogue,
                { { "RKSJH", key }, { "TITLE", QStringLiteral("期刊") + key } });
            periodicals::insertRow(db, periodicals::kBoundVolumes,
                { { "RKSJH", key }, { "HDXH", 1 }, { "BINDBH", number } });
        } else {
            execSql(db, "INSERT INTO TSG_TSGC (SJHRK, TITLE) VALUES (?, ?)", { key, key });
            execSql(db, "INSERT INTO TSG_TXM (SJHRK, XH, TXMBH) VALUES (?, 1, ?)", { key, number });
        }
    }
    const QString numberField = volumes ? QStringLiteral("BINDBH") : QStringLiteral("TXMBH");
    QString picked;
    m_ui->onDialog([&](QDialog &dialog) {
        auto &q = static_cast<QueryBuilderDialog &>(dialog);
        q.show();
        q.PageControl1->setCurrentIndex(1);
        QTableView *grid = q.DBGridcxjg;
        int column = 0;
        // Leading columns may be hidden, and a hidden column gives no cell to click, so the first
        // visible one is used.
        while (grid->isColumnHidden(column))
            ++column;
        const QModelIndex third = grid->model()->index(2, column);
        // The number is read from the grid's model before the click, since the dialog exists only
        // inside this callback.
        picked
            = static_cast<QSqlQueryModel *>(grid->model())->record(2).value(numberField).toString();
        const QPoint at = grid->visualRect(third).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        if (doubleClick)
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        else
            q.Button1->click();
        return q.result();
    });
    std::unique_ptr<FeatureWindow> window;
    if (volumes)
        window = std::make_unique<periodicals::VolumeWriteOffWindow>(db, m_tree->state());
    else
        window = std::make_unique<WriteOffWindow>(m_tree->state(), db);
    window->show();
    // The search button opens the query builder, which runs the callback above before the window
    // goes on.
    window->findChild<QToolButton *>(QStringLiteral("SpeedButtoncx"))->click();
    // The third result row holds the third number, so the builder's rows come in this order.
    QCOMPARE(picked, QStringLiteral("000000000000003"));
    auto *shown = window->findChild<QLineEdit *>(
        volumes ? QStringLiteral("DBEditBINDBH") : QStringLiteral("DBEdittxmbh"));
    QCOMPARE(shown->text(), picked);

    const QString current
        = volumes ? QStringLiteral("注销当前期刊") : QStringLiteral("注销当前图书");
    // Triggering "write off the current one" must keep the picked copy or volume on show.
    for (QAction *action : window->findChildren<QAction *>())
        if (action->text() == current)
            action->trigger();
    QCOMPARE(shown->text(), picked);
    // A write-off number is entered before Buttonyes is pressed.
    window
        ->findChild<QLineEdit *>(
            volumes ? QStringLiteral("DBEditZXNO") : QStringLiteral("DBEditzxh"))
        ->setText(QStringLiteral("0001"));
    window->findChild<QPushButton *>(QStringLiteral("Buttonyes"))->click();
    const QString table = volumes ? QStringLiteral("TSG_QKBIND") : QStringLiteral("TSG_TXM");
    // Only the picked row has a write-off number afterwards; the other four are untouched.
    QCOMPARE(
        stringColumn(
            db, QStringLiteral("SELECT %1 FROM %2 WHERE ZXNO IS NOT NULL").arg(numberField, table)),
        QStringList { picked });
}

// Builds the application object and runs every private slot in declaration order, each framed by
// init and cleanup.
QTEST_MAIN(TestQueryBuilder)
#include "tst_query_builder.moc"
