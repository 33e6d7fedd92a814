/*
 * Tests the locate dialog and its row search. The barcode edit is padded with zeros on the left to
 * the request's barcode length, and whichever edit was left last decides the choice. The title,
 * caption, limits and enabled state follow the LocateRequest. runLocateDialog returns a choice
 * only when the dialog is accepted, and findLocateRow returns the first row whose column text
 * matches. Each data-driven slot pairs a _data function with a QFETCH/QTEST body.
 * ScriptedInteraction's onDialog callback fills in the dialog and returns its result code.
 */
#include "shell/code_field.h"
#include "shell/locate_dialog.h"
#include "test_tree.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QtTest>

using namespace lectora;
using lectora::test::ScriptedInteraction;

// The slots run in the order declared, and each one builds its own dialog or model, so no state
// passes from one slot to the next.
class TestLocateDialog : public QObject
{
    Q_OBJECT

private slots:
    void barcodeIsPaddedOnLeaving_data();
    void barcodeIsPaddedOnLeaving();
    void lastLeftEditWins();
    void dialogSetupFollowsTheRequest();
    void runReturnsTheChoice_data();
    void runReturnsTheChoice();
    void findsTheFirstMatchingRow_data();
    void findsTheFirstMatchingRow();
};

// "length" is the request's barcode length, and the zeros fill the gap up to it. For example,
// "1234" with length 15 gets 15 − 4 = 11 zeros. " 12 " is first trimmed to "12", which with length
// 8 gets six zeros. A full-length code is left unchanged.
void TestLocateDialog::barcodeIsPaddedOnLeaving_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("four of fifteen") << 15 << "1234"
                                     << "000000000001234";
    QTest::newRow("blanks trimmed") << 8 << " 12 "
                                    << "00000012";
    QTest::newRow("full length") << 4 << "9876"
                                 << "9876";
    // Spaces alone are no barcode: the field's input rule drops them, nothing is padded.
    QTest::newRow("blank stays") << 8 << "   "
                                 << "";
}

// Checks the padding together with the side effect on the value edit, for each row of
// barcodeIsPaddedOnLeaving_data.
void TestLocateDialog::barcodeIsPaddedOnLeaving()
{
    QFETCH(int, length);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    LocateRequest request;
    request.BarcodeLength = length;
    LocateDialog dialog(request);
    // The barcode edit's validator must be a CodeValidator whose maxLength is the request's
    // length, so typing cannot go past the padded width.
    const auto *rule = qobject_cast<const CodeValidator *>(dialog.EditTxm->validator());
    QVERIFY(rule);
    QCOMPARE(rule->maxLength(), length);
    // The value edit gets text first so the test can see whether leaving the barcode edit clears
    // it.
    dialog.EditColumns->setText(QStringLiteral("x"));
    dialog.EditTxm->setText(typed);
    // setText does not emit editingFinished, so the signal is raised by hand, as if the user had
    // left the edit.
    emit dialog.EditTxm->editingFinished();
    QCOMPARE(dialog.EditTxm->text(), shown);
    // A barcode empties the value edit; a blank one leaves it.
    QCOMPARE(dialog.EditColumns->text().isEmpty(), !typed.trimmed().isEmpty());
}

// Covers the rule that the edit left last decides the choice, across barcode, value and
// blank-value cases.
void TestLocateDialog::lastLeftEditWins()
{
    LocateRequest request;
    LocateDialog dialog(request);
    // A fresh dialog reports no choice until an edit is left.
    QCOMPARE(dialog.choice().kind, LocateChoice::Kind::None);

    dialog.EditTxm->setText(QStringLiteral("77"));
    emit dialog.EditTxm->editingFinished();
    QCOMPARE(dialog.choice().kind, LocateChoice::Kind::Barcode);
    // The default request pads to 15 characters: "77" gets 13 zeros in front.
    QCOMPARE(dialog.choice().value, QStringLiteral("000000000000077"));

    // The surrounding blanks are trimmed from the value. Leaving the value edit clears the barcode
    // edit, and the match is Exact because the exact button starts checked.
    dialog.EditColumns->setText(QStringLiteral(" 计算 "));
    emit dialog.EditColumns->editingFinished();
    QVERIFY(dialog.EditTxm->text().isEmpty());
    LocateChoice choice = dialog.choice();
    QCOMPARE(choice.kind, LocateChoice::Kind::Value);
    QCOMPARE(choice.value, QStringLiteral("计算"));
    QCOMPARE(choice.match, LocateMatch::Exact);

    // A blank value edit leaves a barcode alone.
    dialog.EditTxm->setText(QStringLiteral("5"));
    // The barcode edit gets "5" without emitting editingFinished, and then a blank value edit is
    // left.
    dialog.EditColumns->setText(QStringLiteral("  "));
    emit dialog.EditColumns->editingFinished();
    QCOMPARE(dialog.EditTxm->text(), QStringLiteral("5"));
    // The choice now reports the barcode edit's "5" padded to 15 characters, so the blank value
    // hands the choice back to the barcode text.
    QCOMPARE(dialog.choice().value, QStringLiteral("000000000000005"));
}

// Shows how each LocateRequest field shapes the dialog.
void TestLocateDialog::dialogSetupFollowsTheRequest()
{
    LocateRequest request;
    request.LocateField = QStringLiteral("LMMC");
    request.columnTitle = QStringLiteral("类目名称");
    request.valueMaxLength = 30;
    // With barcodeEnabled false, the barcode edit is expected to be disabled.
    request.barcodeEnabled = false;
    LocateDialog dialog(request);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("编目定位查找"));
    QCOMPARE(dialog.GroupBox2->title(), QStringLiteral("选择项: 类目名称"));
    QCOMPARE(dialog.EditColumns->maxLength(), 30);
    QVERIFY(!dialog.EditTxm->isEnabled());
    QVERIFY(dialog.exactButton->isChecked());
    // The button captions are compared with their padding blanks, so any change in spacing fails
    // this check.
    QCOMPARE(dialog.exactButton->text(), QStringLiteral("  精 确         "));
    QCOMPARE(dialog.prefixButton->text(), QStringLiteral("  模 糊"));

    // A default request leaves the barcode edit enabled and allows more than 30 characters of
    // value.
    LocateDialog open(LocateRequest {});
    QVERIFY(open.EditTxm->isEnabled());
    QVERIFY(open.EditColumns->maxLength() > 30);
}

// The enum values are stored as int so the QTest columns need no registered enum types. "kind",
// "found" and "match" are compared by QTEST after the run.
void TestLocateDialog::runReturnsTheChoice_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("found");
    QTest::addColumn<int>("match");
    const int none = int(LocateChoice::Kind::None);
    const int barcode = int(LocateChoice::Kind::Barcode);
    const int value = int(LocateChoice::Kind::Value);
    const int exact = int(LocateMatch::Exact);
    const int prefix = int(LocateMatch::Prefix);
    // Accepting with both edits empty still yields None. A rejected dialog yields None even with a
    // value typed.
    QTest::newRow("both empty") << ""
                                << "" << false << int(QDialog::Accepted) << none << "" << exact;
    QTest::newRow("cancelled") << ""
                               << "计算" << false << int(QDialog::Rejected) << none << "" << exact;
    QTest::newRow("prefix") << ""
                            << "计算" << true << int(QDialog::Accepted) << value << "计算"
                            << prefix;
    // Confirmed without leaving the barcode edit: still padded.
    QTest::newRow("barcode") << "42"
                             << "" << true << int(QDialog::Accepted) << barcode << "000000000000042"
                             << exact;
}

// Runs runLocateDialog with a scripted user who fills both edits, sets the prefix button and
// returns the row's result.
void TestLocateDialog::runReturnsTheChoice()
{
    QFETCH(QString, barcode);
    QFETCH(QString, value);
    QFETCH(bool, prefix);
    QFETCH(int, result);
    ScriptedInteraction interaction;
    interaction.onDialog([&](QDialog &dialog) {
        // The cast relies on the dialog handed to the callback being the LocateDialog that
        // runLocateDialog opens.
        auto &locate = static_cast<LocateDialog &>(dialog);
        locate.EditTxm->setText(barcode);
        locate.EditColumns->setText(value);
        locate.prefixButton->setChecked(prefix);
        // This return value becomes the dialog's result code, which decides between accepted and
        // rejected.
        return result;
    });
    const LocateChoice choice = runLocateDialog(LocateRequest {});
    QTEST(int(choice.kind), "kind");
    QTEST(choice.value, "found");
    QTEST(int(choice.match), "match");
}

// The model's column 1 holds, in order, 工业技术 (row 0), 计算机 (row 1), 计算方法 (row 2) and TP3 (row 3). A
// prefix search for 计算 hits rows 1 and 2 and returns row 1, the first. An exact search for 计算
// finds no whole-text match, so -1. Exact matching ignores case ("tp3" finds TP3), while prefix
// matching keeps it ("tp" misses, "TP" hits). An empty value finds nothing, even though every text
// starts with it.
void TestLocateDialog::findsTheFirstMatchingRow_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("match");
    QTest::addColumn<int>("row");
    const int exact = int(LocateMatch::Exact);
    const int prefix = int(LocateMatch::Prefix);
    QTest::newRow("prefix first of two") << "计算" << prefix << 1;
    QTest::newRow("exact whole text") << "计算方法" << exact << 2;
    QTest::newRow("exact is no prefix") << "计算" << exact << -1;
    QTest::newRow("exact case-blind") << "tp3" << exact << 3;
    QTest::newRow("prefix case-sensitive") << "tp" << prefix << -1;
    QTest::newRow("prefix case kept") << "TP" << prefix << 3;
    QTest::newRow("no row") << "X" << exact << -1;
    QTest::newRow("empty finds nothing") << "" << prefix << -1;
}

void TestLocateDialog::findsTheFirstMatchingRow()
{
    QFETCH(QString, value);
    QFETCH(int, match);
    QStandardItemModel model;
    // Column 0 holds the same filler text in every row, so only a search of column 1 can tell the
    // rows apart.
    for (const char *text : { "工业技术", "计算机", "计算方法", "TP3" })
        model.appendRow({ new QStandardItem(QStringLiteral("code")),
            new QStandardItem(QString::fromUtf8(text)) });
    // The int from the data row is cast back to LocateMatch before the call.
    QTEST(findLocateRow(model, 1, value, LocateMatch(match)), "row");
}

// QTEST_MAIN builds the application object and runs every private slot.
QTEST_MAIN(TestLocateDialog)
#include "tst_locate_dialog.moc"
