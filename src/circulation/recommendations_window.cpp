/*
 * Browses and edits the TSG_DZYY rows through an EditWindowFrame whose controller binds each line
 * edit to a column. The constructor builds the form, binds the fields, and wires the delete
 * question, the query, the print and the language picker. It then sorts by TITLE and selects
 * before restoring the grid columns saved under the TSGDZYY section, which closeEvent saves back.
 * A new row gets YYSJ set to the working date. Querying opens a query builder and moves to the
 * picked title. Printing opens a date-range dialog on YYSJ.
 */
#include "circulation/recommendations_window.h"

#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "shell/app_state.h"
#include "shell/code_table_picker.h"
#include "shell/date_mask.h"
#include "shell/date_range_print_dialog.h"
#include "shell/enter_moves_focus.h"
#include "shell/guarded_action.h"
#include "shell/query_builder_dialog.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>

namespace lectora {

namespace {

constexpr auto kRecommendationsSection = "TSGDZYY";

} // namespace

RecommendationsWindow::RecommendationsWindow(
    const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgdzyy"), QStringLiteral("读者推荐书目"), parent)
    , frame(this, db, state, QStringLiteral("TSG_DZYY"),
          EditWindowFrame::Options { .query = true,
              .print = true,
              .queryAndPrintNeedRows = true,
              .buttonsUnderPages = false,
              .confirmText = QStringLiteral("确定(&Y)"),
              .confirmEnterMovesOn = true },
          { .newRowDefaults =
                  [this] {
                      // The header declares frame before m_state, so m_state is bound after frame
                      // is built. This lambda reads m_state, so it must not run while frame is
                      // being constructed, only later when a row is added.
                      frame.controller->setValue(
                          QStringLiteral("YYSJ"), dateText(m_state.WorkDate));
                  } })
    , m_state(state)
    , m_db(db)
{
    setHelpContext(94007);
    // Panel2 is the form layout's parent widget, so every row added below lands on that panel.
    QFormLayout *form = frame.addFormPanel(QStringLiteral("Panel2"));
    Panel2 = form->parentWidget();
    // Adds a captioned row and returns its edit, so the fields appear in the order these calls are
    // made.
    auto edit = [&](const QString &caption) {
        auto *e = new QLineEdit(Panel2);
        form->addRow(caption, e);
        return e;
    };
    EditTITLE = edit(QStringLiteral("书    名"));
    EditZRZ = edit(QStringLiteral("编    者"));
    EditCBZ = edit(QStringLiteral("出版社"));
    EditBBBC = edit(QStringLiteral("版本版次"));
    EditCKJG = edit(QStringLiteral("参考价格"));
    // The language field shares its row with the picker button, so it is built outside the helper.
    EditZPYZ = new QLineEdit(Panel2);
    SpeedButton1 = newPickerButton(Panel2);
    auto *language = new QHBoxLayout;
    language->addWidget(EditZPYZ);
    language->addWidget(SpeedButton1);
    form->addRow(QStringLiteral("作品语种"), language);
    EditYYSJ = edit(QStringLiteral("预约时间"));
    useDateMask(EditYYSJ);
    EditYYBZ = edit(QStringLiteral("备    注"));
    // The frame's confirm and cancel buttons are moved onto Panel2 and laid out as the form's last
    // row, pushed to the right by the stretch.
    frame.Buttonyes->setParent(Panel2);
    frame.Buttonno->setParent(Panel2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(frame.Buttonyes);
    buttons->addWidget(frame.Buttonno);
    form->addRow(buttons);

    // Each bound name is a TSG_DZYY column; renaming one here without renaming the column breaks
    // that field's load and save.
    BrowseEditController *c = frame.controller;
    c->bindField(EditTITLE, QStringLiteral("TITLE"));
    c->bindField(EditZRZ, QStringLiteral("ZRZ"));
    c->bindField(EditCBZ, QStringLiteral("CBZ"));
    c->bindField(EditBBBC, QStringLiteral("BBBC"));
    c->bindField(EditCKJG, QStringLiteral("CKJG"));
    c->bindField(EditZPYZ, QStringLiteral("ZPYZ"));
    c->bindField(EditYYSJ, QStringLiteral("YYSJ"));
    c->bindField(EditYYBZ, QStringLiteral("YYBZ"));
    // The question names the title of the current row, read through the controller when delete is
    // asked for.
    frame.onRemoveAsking(
        [c] { return recommendationDeleteQuestion(c->value(QStringLiteral("TITLE")).toString()); });
    frame.onQuery([this] { queryRecommendations(); });
    onAction(frame.SpeedButtonPrint, &QToolButton::clicked, this,
        &RecommendationsWindow::printRecommendations);
    onAction(SpeedButton1, &QToolButton::clicked, this, &RecommendationsWindow::pickLanguage);

    // The sort is set before the first select, so the grid opens ordered by title.
    c->setSort(QStringLiteral("TITLE"));
    c->select();
    // These entries are the grid columns with their captions and widths, restored under the same
    // section that closeEvent writes.
    frame.restoreGridLayout(QLatin1String(kRecommendationsSection),
        { { QStringLiteral("TITLE"), QStringLiteral("书名"), 100 },
            { QStringLiteral("ZRZ"), QStringLiteral("编者"), 60 },
            { QStringLiteral("CBZ"), QStringLiteral("出版社"), 50 },
            { QStringLiteral("BBBC"), QStringLiteral("版本版次"), 80 },
            { QStringLiteral("ZPYZ"), QStringLiteral("作品语种"), 80 },
            { QStringLiteral("CKJG"), QStringLiteral("参考价格"), 80 } });
    resize(560, 420);
}

void RecommendationsWindow::closeEvent(QCloseEvent *event)
{
    // The grid layout is saved before the base class handles the close.
    frame.saveGridLayout(QLatin1String(kRecommendationsSection));
    FeatureWindow::closeEvent(event);
}

void RecommendationsWindow::queryRecommendations()
{
    // The dialog gets a pointer to this model, which lives only as long as this call.
    QSqlQueryModel result;
    QueryBuilderDialog dialog(m_state, m_db,
        QueryRequest { QStringLiteral("TSG_DZYY"), QStringLiteral("TSG_DZYY"), {}, {} }, &result,
        this);
    Interaction::current().exec(dialog);
    const QString title = dialog.pickedRecord().value(QStringLiteral("TITLE")).toString();
    // An empty title leaves the browse position where it was.
    if (!title.isEmpty())
        frame.controller->locate(QStringLiteral("TITLE"), title);
}

void RecommendationsWindow::printRecommendations()
{
    RangePrintParams params;
    params.RangePrintKey = objectName();
    params.RangePrintTable = QStringLiteral("TSG_DZYY");
    // The from and to fields are both YYSJ, so the range filters on the suggestion date.
    params.RangePrintFromField = QStringLiteral("YYSJ");
    params.RangePrintToField = QStringLiteral("YYSJ");
    DateRangePrintDialog dialog(params, m_state, m_db, this);
    // Both ends start on the working date, which gives a one-day range until the operator changes
    // it.
    dialog.setRange(m_state.WorkDate, m_state.WorkDate);
    Interaction::current().exec(dialog);
}

void RecommendationsWindow::pickLanguage()
{
    // The picker button does nothing unless a row is being edited, so a code is never written into
    // a row that is only browsed.
    if (!isEditing())
        return;
    const std::optional<QString> code = pickCode(this, m_db, kLanguageCaption, kLanguageCategory);
    // No result, or the picker's cancel value, leaves the field as it was.
    if (code && *code != CodeTablePicker::kCancel)
        EditZPYZ->setText(*code);
}

} // namespace lectora
