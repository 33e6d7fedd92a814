/*
 * Works the code-table administration through its widgets: the dictionary window that lists, adds,
 * renames and deletes TSG_DMB rows one category at a time, and the pickers behind pickCode and
 * pickName. Each test function gets a fresh TestTree opened as super user and a
 * ScriptedInteraction. Handlers given to onDialog work a dialog and return its result, answer
 * presets the reply to the next question, and texts and prompts record what was shown. Outcomes
 * are read through the window's controller and again by direct SQL through scalar, so the grid and
 * the table must agree.
 */
#include "admin/admin_windows.h"
#include "admin/dictionary_window.h"
#include "shell/browse_edit_controller.h"
#include "shell/code_table_picker.h"
#include "shell/window_registry.h"

#include "platform/sql_query.h"
#include "test_tree.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace lectora;

// Registers the optional string so pickers_data can declare it as a column and pickers can QFETCH
// it; an empty optional means no pick at all, an optional holding an empty QString means a pick of
// empty text.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Display text of one column, row by row; a model with no rows gives an empty list.
QStringList column(QAbstractItemModel *model, int col)
{
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values << model->index(row, col).data().toString();
    return values;
}

// Runs one step of an operator's actions on a shown picker.
void act(CodeTablePicker &picker, const QString &step)
{
    // Steps are the words of a pickers data row: ok, cancel, enter, esc, down, up and close act on
    // the buttons, the grid or the window. clickN and dblclickN carry a row number after the word,
    // so click2 takes mid(5) and yields row 2, and dblclick1 takes mid(8) and yields row 1. Any
    // other word fails the test through QFAIL.
    QTableView *grid = picker.DBGrid1;
    // Mouse steps aim at the centre of the row's cell in column 1, in viewport coordinates,
    // because clicks are sent to the viewport.
    auto cell = [&](int row) { return grid->visualRect(grid->model()->index(row, 1)).center(); };
    if (step == u"ok")
        QTest::mouseClick(picker.Button_ok, Qt::LeftButton);
    else if (step == u"cancel")
        QTest::mouseClick(picker.Fm_choice_cancel, Qt::LeftButton);
    else if (step == u"enter")
        QTest::keyClick(grid, Qt::Key_Return);
    else if (step == u"esc")
        QTest::keyClick(grid, Qt::Key_Escape);
    else if (step == u"down")
        QTest::keyClick(grid, Qt::Key_Down);
    else if (step == u"up")
        QTest::keyClick(grid, Qt::Key_Up);
    else if (step == u"close")
        picker.close();
    else if (step.startsWith(u"click"))
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(step.mid(5).toInt()));
    else if (step.startsWith(u"dblclick")) {
        // The press and release of a double click select the row first.
        const int row = step.mid(8).toInt();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(row));
        // The signal is emitted directly with the index of column 1, the cell the click above hit,
        // so the picker gets the index a real double click there would report.
        emit grid->doubleClicked(grid->model()->index(row, 1));
    } else
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
}

// Writes name.png into the folder named by LECTORA_SCREENSHOT_DIR; with the variable unset or
// empty nothing is written and the tests run the same.
void saveShot(QWidget &widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("LECTORA_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        widget.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

class TestCodeTables : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startRowsCoverEveryCategory();
    void windowShowsCategory();
    void addRefusesCodeOfAnyCase();
    void emptyCodeOncePerCategory();
    void renameChangesOnlyTheName();
    void deleteAsksAndEmptyCategoryAsksNothing();
    void pickers_data();
    void pickers();

private:
    std::unique_ptr<test::TestTree> m_tree;
    std::unique_ptr<test::ScriptedInteraction> m_ui;
};

void TestCodeTables::init()
{
    // Each test function gets a new tree, so rows that one test adds or deletes are never seen by
    // the next.
    m_tree = std::make_unique<test::TestTree>();
    m_tree->openAsSuperUser();
    m_ui = std::make_unique<test::ScriptedInteraction>();
}

void TestCodeTables::cleanup()
{
    m_ui.reset();
    m_tree.reset();
}

void TestCodeTables::startRowsCoverEveryCategory()
{
    // Every category the window offers must start with at least five rows; a failure names the
    // category's code.
    for (const DictionaryWindow::Category &c : DictionaryWindow::categories())
        QVERIFY2(scalar(m_tree->db(), QStringLiteral("SELECT COUNT(*) FROM TSG_DMB WHERE LB = ?"),
                     { c.code })
                     .toInt()
                >= 5,
            qPrintable(c.code));
    QCOMPARE(scalar(m_tree->db(),
                 QStringLiteral("SELECT MC FROM TSG_DMB WHERE LB = 'ZPYZ' AND DM = 'chi'"))
                 .toString(),
        QStringLiteral("中文"));
}

void TestCodeTables::windowShowsCategory()
{
    // The window is made as the shell makes it, by key through a registry filled by
    // admin::registerWindows; it has no parent, so the unique_ptr owns it.
    WindowRegistry registry;
    admin::registerWindows(registry);
    std::unique_ptr<QWidget> created(
        registry.create(QStringLiteral("FORMTSGXTZD"), m_tree->state(), nullptr));
    auto *window = qobject_cast<DictionaryWindow *>(created.get());
    QVERIFY(window);
    QCOMPARE(window->key(), QStringLiteral("FORMTSGXTZD"));
    QCOMPARE(window->windowTitle(), QStringLiteral("系统字典维护"));
    QCOMPARE(window->helpContext(), 95004);
    QCOMPARE(window->ComboBoxzd->currentText(), QStringLiteral("馆藏地"));
    QAbstractItemModel *model = window->DBGridzd->model();
    const int dm = window->controller()->columnOf(QStringLiteral("DM"));
    const int mc = window->controller()->columnOf(QStringLiteral("MC"));
    QCOMPARE(model->headerData(dm, Qt::Horizontal).toString(), QStringLiteral("代  码"));
    QCOMPARE(model->headerData(mc, Qt::Horizontal).toString(), QStringLiteral("名   称"));
    QCOMPARE(column(model, mc).first(), QStringLiteral("基本书库"));
    // The code column must come first on screen whatever its position in the model, hence
    // visualIndex rather than the model column.
    QCOMPARE(window->DBGridzd->horizontalHeader()->visualIndex(dm), 0);

    // Choosing another category refills the same model: the pointer taken above now holds that
    // category's rows and none of the first one's.
    window->ComboBoxzd->setCurrentIndex(4);
    QVERIFY(column(model, mc).contains(QStringLiteral("英语")));
    QVERIFY(!column(model, mc).contains(QStringLiteral("基本书库")));

    window->resize(560, 440);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QString png = qEnvironmentVariable("LECTORA_SCREENSHOT_DIR");
    if (!png.isEmpty())
        window->grab().save(png + QStringLiteral("/dictionary_window.png"));
}

void TestCodeTables::addRefusesCodeOfAnyCase()
{
    DictionaryWindow window(m_tree->db());
    window.ComboBoxzd->setCurrentIndex(4); // 出版物语种
    const int before = window.controller()->rowCount();
    m_ui->onDialog([&](QDialog &dialog) {
        auto &entry = static_cast<DictionaryEntryDialog &>(dialog);
        // QCOMPARE and QVERIFY end their function with a plain return, which this int-returning
        // handler cannot take; the immediately called void lambda holds them, and the handler
        // still returns the dialog's result when one of them fails.
        [&] {
            QCOMPARE(entry.windowTitle(), QStringLiteral("增加"));
            QVERIFY(entry.Edit1->isEnabled());
            // CHI differs from the existing code chi only in case and is refused all the same: one
            // error prompt appears and the dialog stays open for another try.
            entry.Edit1->setText(QStringLiteral("CHI"));
            entry.Edit3->setText(QStringLiteral("汉语"));
            entry.show();
            saveShot(entry, QStringLiteral("entry_dialog"));
            entry.BitBtn1->click();
            QCOMPARE(m_ui->texts(), QStringList { QStringLiteral("代码重复！") });
            QCOMPARE(m_ui->prompts().at(0).icon, MessageIcon::Error);
            QCOMPARE(entry.result(), 0); // still open
            entry.Edit1->setText(QStringLiteral("wen"));
            entry.BitBtn1->click();
        }();
        return entry.result();
    });
    window.SpeedButtonadd->click();
    QCOMPARE(window.controller()->rowCount(), before + 1);
    QCOMPARE(scalar(m_tree->db(),
                 QStringLiteral("SELECT MC FROM TSG_DMB WHERE LB = 'ZPYZ' AND "
                                "DM = 'wen'"))
                 .toString(),
        QStringLiteral("汉语"));
}

void TestCodeTables::emptyCodeOncePerCategory()
{
    DictionaryWindow window(m_tree->db());
    // One handler for each of the two adds below; each handler types only a name and leaves the
    // code empty.
    for (int attempt = 0; attempt < 2; ++attempt)
        m_ui->onDialog([&](QDialog &dialog) {
            auto &entry = static_cast<DictionaryEntryDialog &>(dialog);
            entry.Edit3->setText(QStringLiteral("未定"));
            entry.BitBtn1->click();
            // The first add is accepted; the second is refused, and BitBtn2 is clicked so the
            // handler still returns a result.
            if (entry.result() == QDialog::Accepted)
                return int(QDialog::Accepted);
            entry.BitBtn2->click();
            return entry.result();
        });
    window.SpeedButtonadd->click();
    // An empty code is accepted once without a prompt, and a second empty code in the same
    // category counts as a duplicate.
    QVERIFY(m_ui->prompts().isEmpty());
    window.SpeedButtonadd->click();
    QCOMPARE(m_ui->texts(), QStringList { QStringLiteral("代码重复！") });
    // The empty code is stored as NULL, and only one such row exists in the category the window
    // opened on.
    QCOMPARE(scalar(m_tree->db(),
                 QStringLiteral("SELECT COUNT(*) FROM TSG_DMB WHERE LB = 'CFD' AND DM IS NULL"))
                 .toInt(),
        1);
    // Leaving the refused dialog puts the controller back in browse state instead of leaving it
    // editing.
    QCOMPARE(window.controller()->state(), BrowseEditController::State::Browse);
}

void TestCodeTables::renameChangesOnlyTheName()
{
    DictionaryWindow window(m_tree->db());
    window.ComboBoxzd->setCurrentIndex(1); // 尺寸
    window.DBGridzd->selectRow(2);
    const QString code = window.controller()->value(QStringLiteral("DM")).toString();
    m_ui->onDialog([&](QDialog &dialog) {
        auto &entry = static_cast<DictionaryEntryDialog &>(dialog);
        [&] {
            QCOMPARE(entry.windowTitle(), QStringLiteral("修改"));
            QCOMPARE(entry.Edit1->text(), code);
            QVERIFY(!entry.Edit1->isEnabled());
            entry.Edit3->setText(QStringLiteral("小32开"));
        }();
        // The confirm click is outside the checked block, so the dialog is still confirmed when a
        // check above fails.
        entry.BitBtn1->click();
        return entry.result();
    });
    window.SpeedButtonedit->click();
    QCOMPARE(scalar(m_tree->db(),
                 QStringLiteral("SELECT MC FROM TSG_DMB WHERE LB = 'KS' AND DM = ?"), { code })
                 .toString(),
        QStringLiteral("小32开"));
    QCOMPARE(window.controller()->value(QStringLiteral("DM")).toString(), code);
    QCOMPARE(window.StatusBar->currentMessage(), QStringLiteral("写数据成功。"));
}

void TestCodeTables::deleteAsksAndEmptyCategoryAsksNothing()
{
    DictionaryWindow window(m_tree->db());
    const int before = window.controller()->rowCount();
    // The first delete is answered No: the question quotes the row's name, carries a warning icon
    // and leaves the row count as it was. The second, answered Yes, removes one row.
    m_ui->answer(QMessageBox::No);
    window.SpeedButtondel->click();
    QCOMPARE(m_ui->texts(), QStringList { QStringLiteral("真的要删除\"基本书库\"吗?") });
    QCOMPARE(m_ui->prompts().at(0).icon, MessageIcon::Warning);
    QCOMPARE(window.controller()->rowCount(), before);
    m_ui->answer(QMessageBox::Yes);
    window.SpeedButtondel->click();
    QCOMPARE(window.controller()->rowCount(), before - 1);

    execSql(m_tree->db(), QStringLiteral("DELETE FROM TSG_DMB WHERE LB = 'FKFS'"));
    window.ComboBoxzd->setCurrentIndex(5);
    m_ui->clear();
    QVERIFY(!window.SpeedButtondel->isEnabled() && !window.SpeedButtonedit->isEnabled());
    // click does nothing on a disabled button, so modifyEntry is also called directly; with no row
    // to edit it must show nothing either.
    window.SpeedButtondel->click();
    window.modifyEntry();
    QVERIFY(m_ui->prompts().isEmpty());
}

void TestCodeTables::pickers_data()
{
    QTest::addColumn<bool>("returnsCode");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<std::optional<QString>>("expected");
    using R = std::optional<QString>;

    // The rows set the picker rules. OK takes the current row even untouched. Enter untouched
    // gives nothing from the code picker but the first row from the name picker. Closing the
    // window after moving gives the current row from the code picker, while the name picker counts
    // only a clicked row, so click1 down close still gives row 1. Esc and Cancel give nothing.
    QTest::newRow("code: ok at once gives the first row") << true << "ZPYZ"
                                                          << "ok" << R("chi");
    QTest::newRow("name: ok at once gives the first row") << false << "KS"
                                                          << "ok" << R("16开");
    QTest::newRow("code: enter untouched is nothing") << true << "ZPYZ"
                                                      << "enter" << R();
    QTest::newRow("code: down, up, enter") << true << "ZPYZ"
                                           << "down up enter" << R("chi");
    QTest::newRow("name: enter untouched") << false << "KS"
                                           << "enter" << R("16开");
    QTest::newRow("name: enter after moving") << false << "KS"
                                              << "down enter" << R("大16开");
    QTest::newRow("code: close box untouched") << true << "ZPYZ"
                                               << "close" << R();
    QTest::newRow("code: close box after moving") << true << "ZPYZ"
                                                  << "down close" << R("eng");
    QTest::newRow("name: close box after moving") << false << "KS"
                                                  << "down down close" << R();
    QTest::newRow("name: close box after a click") << false << "KS"
                                                   << "click2 close" << R("32开");
    QTest::newRow("name: click counts, moving not") << false << "KS"
                                                    << "click1 down close" << R("大16开");
    QTest::newRow("code: double click") << true << "ZPYZ"
                                        << "dblclick1" << R("eng");
    QTest::newRow("name: double click") << false << "KS"
                                        << "dblclick2" << R("32开");
    QTest::newRow("code: esc after moving") << true << "ZPYZ"
                                            << "down esc" << R();
    QTest::newRow("name: cancel after a click") << false << "KS"
                                                << "click1 cancel" << R();
    // The category is matched exactly, so lower-case zpyz finds no rows, and OK on an empty grid
    // returns an empty string rather than nothing; NONE shows the same for the name picker.
    QTest::newRow("category matched exactly: empty grid, empty text") << true << "zpyz"
                                                                      << "ok" << R(QString());
    QTest::newRow("name: empty category") << false << "NONE"
                                          << "ok" << R(QString());
}

void TestCodeTables::pickers()
{
    QFETCH(bool, returnsCode);
    QFETCH(QString, category);
    QFETCH(QString, steps);
    QFETCH(std::optional<QString>, expected);
    // The handler runs when pickCode or pickName below opens the picker; steps are sent only once
    // the window is exposed, because mouse positions come from the visible grid.
    m_ui->onDialog([&](QDialog &dialog) {
        auto &picker = static_cast<CodeTablePicker &>(dialog);
        [&] {
            QCOMPARE(picker.windowTitle(), QStringLiteral("作品语种"));
            QCOMPARE(picker.category(), category);
            picker.show();
            QVERIFY(QTest::qWaitForWindowExposed(&picker));
            QCOMPARE(picker.hint(), QStringLiteral("CANCEL"));
            if (QTest::currentDataTag() == QLatin1String("code: ok at once gives the first row"))
                saveShot(picker, QStringLiteral("picker"));
            for (const QString &step : steps.split(QLatin1Char(' ')))
                act(picker, step);
        }();
        return picker.choice() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    const std::optional<QString> result = returnsCode
        ? pickCode(nullptr, m_tree->db(), QStringLiteral("作品语种"), category)
        : pickName(nullptr, m_tree->db(), QStringLiteral("作品语种"), category);
    // Presence is compared first; a mismatch ends the test there, so *result is read only when
    // both hold a value.
    QCOMPARE(result.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*result, *expected);
}

QTEST_MAIN(TestCodeTables)
#include "tst_code_tables.moc"
