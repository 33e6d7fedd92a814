/*
 * Exercises the lent-copies query from statement to dialog. makeLibrary fills a fixture with lent,
 * returned and shelved copies, and each statement built from loaded title fields is run back
 * through barcodesOf. The dialog case goes through runLentCopiesQuery with ScriptedInteraction: a
 * callback drives the modal dialog and records what it sees into locals, which are checked after
 * the call returns. The use-count tests read the fsysdata Ffrequence rows for TSG_TSGC through
 * storedCount, both directly and after the dialog has counted field picks.
 */
#include "circulation/lent_copies_condition.h"
#include "circulation/lent_copies_condition_dialog.h"
#include "platform/sql_query.h"

#include "circulation_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QToolButton>

using namespace lectora;
using namespace lectora::test;

namespace {

// Both loadQueryFields in statements() and the dialog's LentCopiesRequest take this same list, so
// the two tests are offered the same fields.
const QString kExcluded = QStringLiteral(
    "^BBBC^BLCBM^BLTITLE^BMR^BMRQ^CBBZ^CBM^DGRQ^FCBM^FJ^FLH^FLMC^FTITLE^FYZ^HDFS^ISBN^JS^PH^"
    "PJH^QTZRZ^SJHRK^TB^TS_TXM^WXLX^XSZR^YJCS^ZD^ZPYZ^ZTC^");

// Four titles: two lent copies of one, one lent copy of another, one returned loan and
// copies on the shelf.
void makeLibrary(CirculationFixture &f)
{
    // B1 to B4 each get one copy of their own title.
    f.addCopy("B1", "TP311", "数据库原理", false);
    f.addCopy("B2", "TP393", "计算机网络", false);
    f.addCopy("B3", "I247", "红楼梦", false);
    f.addCopy("B4", "K81", "史记", false);
    // Title rows are keyed as 'RK' plus the first copy's barcode, the same key the insert below
    // uses for B1, so only B3's title gets this publisher.
    execSql(f.db, "UPDATE TSG_TSGC SET CBZ = '人民文学出版社' WHERE SJHRK = 'RKB3'");
    // A second copy of the first title.
    execSql(f.db, "INSERT INTO TSG_TXM (SJHRK, XH, TXMBH, JCYES) VALUES ('RKB1', 2, 'B1b', 0)");
    f.addLoan("0000000001", "B1", "TP311", f.workDate.addDays(-5), f.workDate.addDays(25));
    f.addLoan("0000000001", "B1b", "TP311", f.workDate.addDays(-5), f.workDate.addDays(25));
    f.addLoan("0000000002", "B3", "I247", f.workDate.addDays(-5), f.workDate.addDays(25));
    const QString returned
        = f.addLoan("0000000002", "B4", "K81", f.workDate.addDays(-50), f.workDate.addDays(-20));
    execSql(f.db, "UPDATE TSG_TSLT SET HSBJ = 1 WHERE LTSJH = ?", { returned });
    execSql(f.db, "UPDATE TSG_TXM SET JCYES = 0 WHERE TXMBH = 'B4'");
}

// Runs the statement with its bound values and sorts the barcodes, so comparisons do not depend on
// the statement's row order.
QStringList barcodesOf(QSqlDatabase db, const BuiltStatement &statement)
{
    QStringList barcodes;
    QSqlQuery rows = execSql(db, statement.sql, statement.values);
    while (rows.next())
        barcodes << rows.value(QStringLiteral("TXMBH")).toString();
    barcodes.sort();
    return barcodes;
}

// A name not among the loaded fields yields a default-constructed QueryField.
QueryField fieldOf(const QList<QueryField> &fields, const QString &name)
{
    for (const QueryField &f : fields)
        if (f.field == name)
            return f;
    return {};
}

// A missing row or a non-numeric Ffrequence reads as 0 through QVariant::toInt.
int storedCount(QSqlDatabase db, const QString &field)
{
    return scalar(
        db, "SELECT Ffrequence FROM fsysdata WHERE Ftable = 'TSG_TSGC' AND Ffield = ?", { field })
        .toInt();
}

} // namespace

class TestLentCopiesCondition : public QObject
{
    Q_OBJECT
private slots:
    void statements();
    void useCountCeiling();
    void renumbering();
    void dialogCountsSearchesAndCancels();
};

void TestLentCopiesCondition::statements()
{
    CirculationFixture f;
    makeLibrary(f);
    const QList<QueryField> fields = loadQueryFields(f.db, "TSG_TSGC", kExcluded);
    QStringList allowed;
    for (const QueryField &q : fields)
        allowed << q.field;

    // Every copy on an open loan, once, with its title's columns.
    const BuiltStatement all = lentCopiesStatement(f.db, "TSG_TSGC", {}, allowed);
    QCOMPARE(barcodesOf(f.db, all), (QStringList { "B1", "B1b", "B3" }));
    QSqlQuery first = execSql(f.db, all.sql + "", all.values);
    QVERIFY(first.next());
    // The first row carries the joined title columns next to the copy's; this fixture gives ten.
    QCOMPARE(first.record().count(), 10);

    // A title field "包含" a text: only the lent copies of such titles; the value bound.
    QueryConditionList conditions;
    conditions.add(
        Connective::None, fieldOf(fields, "CBZ"), QueryRelation::Contains, ValuePage::Str, "文学");
    const BuiltStatement publisher
        = lentCopiesStatement(f.db, "TSG_TSGC", conditions.conditions(), allowed);
    QCOMPARE(barcodesOf(f.db, publisher), QStringList { "B3" });
    QVERIFY(!publisher.sql.contains("文学"));
    // Contains wraps the typed text in % on both sides as the one bound value; the text itself
    // never appears in the SQL.
    QCOMPARE(publisher.values, QVariantList { "%文学%" });

    // "或者" stays among the lent copies: the copies on the shelf never join the result.
    conditions.add(
        Connective::Or, fieldOf(fields, "TITLE"), QueryRelation::BeginsWith, ValuePage::Str, "史");
    // B4's title begins with 史, but B4 is returned, so the Or adds nothing and the result stays
    // B3.
    QCOMPARE(
        barcodesOf(f.db, lentCopiesStatement(f.db, "TSG_TSGC", conditions.conditions(), allowed)),
        QStringList { "B3" });
    // An exact title match on B1's title brings in both of its lent copies, B1 and B1b.
    conditions.add(Connective::Or, fieldOf(fields, "TITLE"), QueryRelation::Equal, ValuePage::Str,
        "数据库原理");
    QCOMPARE(
        barcodesOf(f.db, lentCopiesStatement(f.db, "TSG_TSGC", conditions.conditions(), allowed)),
        (QStringList { "B1", "B1b", "B3" }));

    // A field that is not offered is refused.
    QueryConditionList foreign;
    // ISBN is not in allowed, so building must throw rather than drop the condition.
    foreign.add(Connective::None, QueryField { "ISBN", "ISBN", 20, "A", 0 }, QueryRelation::Equal,
        ValuePage::Str, "1");
    QVERIFY_THROWS_EXCEPTION(
        QueryBuildError, lentCopiesStatement(f.db, "TSG_TSGC", foreign.conditions(), allowed));
}

void TestLentCopiesCondition::useCountCeiling()
{
    // 32765 steps once to 32766 and then holds there on the next pick.
    QueryField field;
    field.useCount = 32765;
    countLentCopyFieldPick(field);
    QCOMPARE(field.useCount, 32766);
    countLentCopyFieldPick(field);
    QCOMPARE(field.useCount, 32766);
}

void TestLentCopiesCondition::renumbering()
{
    CirculationFixture f;
    execSql(f.db, "UPDATE fsysdata SET Ffrequence = '0' WHERE Ftable = 'TSG_TSGC'");
    const QList<QPair<QString, QString>> counts { { "TITLE", "40000" }, { "CBZ", "7" },
        { "SSH", "5" }, { "DYZRZ", "1" }, { "KB", "5" } };
    for (const auto &[field, count] : counts)
        execSql(f.db, "UPDATE fsysdata SET Ffrequence = ? WHERE Ftable = 'TSG_TSGC' AND Ffield = ?",
            { count, field });
    execSql(f.db, "UPDATE fsysdata SET Ffrequence = '99' WHERE Ftable = 'TSG_READER'");

    // The nonzero counts 1, 5, 7 and 40000 are closed up to their ranks 1 to 4, equal counts share
    // a rank and zeros stay 0; true reports that something changed.
    QVERIFY(renumberUseCounts(f.db, "TSG_TSGC"));
    QCOMPARE(storedCount(f.db, "TITLE"), 4);
    QCOMPARE(storedCount(f.db, "CBZ"), 3);
    QCOMPARE(storedCount(f.db, "SSH"), 2);
    QCOMPARE(storedCount(f.db, "KB"), 2);
    QCOMPARE(storedCount(f.db, "DYZRZ"), 1);
    QCOMPARE(storedCount(f.db, "CBD"), 0);
    // Other tables keep their counts; a second run has nothing to close up.
    QCOMPARE(f.count("SELECT COUNT(*) FROM fsysdata WHERE Ftable = 'TSG_READER' AND "
                     "Ffrequence <> '99'"),
        0);
    // The counts are already consecutive ranks, so a second run changes nothing and returns false.
    QVERIFY(!renumberUseCounts(f.db, "TSG_TSGC"));
}

void TestLentCopiesCondition::dialogCountsSearchesAndCancels()
{
    CirculationFixture f;
    makeLibrary(f);
    ScriptedInteraction ui;
    QSqlQueryModel target;
    const LentCopiesRequest request { "TSG_TSGC", kExcluded };
    // A count at the shared builder's ceiling: closed up when the dialog opens.
    execSql(f.db,
        "UPDATE fsysdata SET Ffrequence = '32767' WHERE Ftable = 'TSG_TSGC' AND "
        "Ffield = 'TITLE'");

    int titleCount = -1;
    QString firstField;
    int listed = 0;
    int afterNothingSelected = 0;
    QString newFirst;
    bool okEnabled = false;
    int found = -1;
    // The callback runs while runLentCopiesQuery shows the dialog; its return value becomes the
    // dialog's result.
    ui.onDialog([&](QDialog &d) {
        auto &dialog = static_cast<LentCopiesConditionDialog &>(d);
        titleCount = fieldOf(dialog.fields(), "TITLE").useCount;
        firstField = dialog.dbcomboboxzd->itemText(0);
        dialog.dbcomboboxzd->setCurrentIndex(dialog.dbcomboboxzd->findText("出版者"));
        // The relation combo's rows follow the QueryRelation order, so the enum value doubles as
        // the index.
        dialog.dbcomboboxgx->setCurrentIndex(int(QueryRelation::Contains));
        for (const char *text : { "文学", "出版", "人民" }) {
            dialog.editstr->setText(QString::fromUtf8(text));
            // Three conditions on 出版者, the second and third joined to the first by a connective.
            dialog.addCondition();
        }
        listed = dialog.ListBoxzz->count();
        // Nothing selected: nothing removed.
        dialog.ListBoxzz->setCurrentRow(-1);
        dialog.removeCondition();
        afterNothingSelected = dialog.ListBoxzz->count();
        // Removing the first gives the next one no connective.
        dialog.ListBoxzz->setCurrentRow(0);
        dialog.removeCondition();
        newFirst = dialog.ListBoxzz->item(0)->text();
        dialog.grab().save(QDir::tempPath() + "/lectora_lent_copies_conditions.png");
        // Switching to the result page runs the search into target: only B3 has a publisher
        // containing 人民.
        dialog.PageControl1->setCurrentIndex(1);
        okEnabled = dialog.Button1->isEnabled();
        found = target.rowCount();
        dialog.grab().save(QDir::tempPath() + "/lectora_lent_copies_result.png");
        dialog.Button1->click();
        return dialog.result();
    });
    // A null parent; the accepted dialog returns the statement it ran, and target keeps the rows.
    const auto statement = runLentCopiesQuery(nullptr, request, &target, f.db, f.state().PubDir);
    // A count at the ceiling was closed up when the dialog opened.
    QCOMPARE(titleCount, 1);
    QCOMPARE(firstField, QString("正题名"));
    QCOMPARE(listed, 3);
    QCOMPARE(afterNothingSelected, 3);
    QCOMPARE(newFirst, QString("出版者包含\"出版\""));
    QVERIFY(okEnabled);
    QCOMPARE(found, 1);
    QVERIFY(statement.has_value());
    QCOMPARE(target.rowCount(), 1);
    QCOMPARE(target.record(0).value("TXMBH").toString(), QString("B3"));
    QVERIFY(ui.prompts().isEmpty());
    // CBZ ends at 3 after three conditions on it, and TITLE keeps the 1 it was closed up to.
    QCOMPARE(storedCount(f.db, "CBZ"), 3);
    QCOMPARE(storedCount(f.db, "TITLE"), 1);

    // "取消" after a search leaves the list closed.
    ui.onDialog([&](QDialog &d) {
        auto &dialog = static_cast<LentCopiesConditionDialog &>(d);
        // A fresh dialog starts with no conditions, so its search finds all three lent copies
        // before Button2 cancels.
        dialog.PageControl1->setCurrentIndex(1);
        found = target.rowCount();
        dialog.Button2->click();
        return dialog.result();
    });
    QVERIFY(!runLentCopiesQuery(nullptr, request, &target, f.db, f.state().PubDir));
    QCOMPARE(found, 3);
    // Cancelling empties target to no rows and no columns.
    QCOMPARE(target.rowCount(), 0);
    QCOMPARE(target.columnCount(), 0);
}

QTEST_MAIN(TestLentCopiesCondition)
#include "tst_lent_copies_condition.moc"
