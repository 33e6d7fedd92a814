/*
 * Builds the widgets and input rules that the periodical title windows share: frequency lists,
 * search boxes, result grids, dialog buttons and title-page fields, each from a free function that
 * hands new widgets back through return values or pointer references. Editing behaviour depends on
 * a BrowseEditController. Fields bind to it, the language picker and the annual price act only
 * while it is editing, and field-left hooks rewrite codes. Column layouts go through the LLNAME
 * key of a settings section: restoreColumnLayout reads it and saveColumnLayout writes it.
 * AnnualPriceRule keeps an annual price in step with the unit price and the frequency.
 */
#include "periodical_fields.h"

#include "periodical_tables.h"
#include "shell/guarded_action.h"
#include "shell/settings.h"

#include "platform/ini_file.h"
#include "shell/app_state.h"
#include "shell/browse_edit_controller.h"
#include "shell/code_table_picker.h"
#include "shell/edit_window_frame.h"
#include "shell/feature_window.h"
#include "shell/read_only_grid.h"
#include "shell/typed_values.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora::periodicals {

namespace {

// Refuses a printable key press that issnAccepts rejects for the edit's current text; returning
// true swallows the key before the line edit sees it, so no textEdited follows.
class IssnKeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only key presses are judged; every other event goes on unchanged.
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        // Keys without text (arrows, Backspace, Enter) and shortcuts pass.
        if (typed.size() != 1 || !typed.at(0).isPrint()
            || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        // The watched object is taken to be the QLineEdit that keepTitleCodes installed the filter
        // on.
        return !issnAccepts(static_cast<QLineEdit *>(watched)->text(), typed.at(0));
    }
};

} // namespace

QComboBox *makeFrequencyList(QWidget *parent)
{
    auto *list = new QComboBox(parent);
    // The empty first item lets a row show no frequency; the combo box is not editable, so only
    // these entries can be chosen.
    list->addItem(QString());
    list->addItems(periodicalFrequencies());
    return list;
}

void keepUpperCase(QLineEdit *edit)
{
    // textEdited fires for the operator's edits but not for setText, so the setText below does not
    // re-enter this handler; text that is already upper case, such as "1234", is left alone.
    onAction(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        // setText moves the cursor to the end, so the position is saved and restored: typing "a"
        // after the "A" of "AB" gives "AaB" with the cursor at 2, then "AAB" with the cursor still
        // at 2.
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
}

TitlePage addTitlePage(EditWindowFrame &frame, std::initializer_list<PanelField> fields)
{
    auto *page = new QVBoxLayout(frame.editPage);
    auto *panel = new QWidget(frame.editPage);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *grid = new QGridLayout(panel);
    page->addWidget(panel);
    // The stretch after the panel holds the fields at the top of the edit page, however tall the
    // page is.
    page->addStretch();
    FieldPanel(frame.controller, panel, grid).add(fields);
    frame.controller->enableWhileEditing(panel);
    return { panel, grid };
}

PanelField frequencyField(BrowseEditController *controller, int row, int column, QComboBox *&list)
{
    return { .caption = "出版频率",
        .row = row,
        .column = column,
        .make = [controller, &list](QWidget *parent) {
            // The list pointer is set only when the panel calls make, so the caller's pointer must
            // still exist then and holds its old value until FieldPanel::add has run.
            list = makeFrequencyList(parent);
            list->setObjectName(QStringLiteral("DBComboBoxQKLX"));
            controller->bindField(list, QStringLiteral("QKLX"));
            return list;
        } };
}

PanelField languageField(int row, int column, QLineEdit *&edit, QToolButton *&picker)
{
    // The panel gets field ZPYZ and the addresses of the caller's edit and picker pointers.
    return { .caption = "出版物语种",
        .field = "ZPYZ",
        .row = row,
        .column = column,
        .edit = &edit,
        .picker = &picker };
}

void pickLanguageWith(QWidget *window, BrowseEditController *controller, QToolButton *picker,
    QLineEdit *edit, QWidget *focusAfter)
{
    onAction(picker, &QToolButton::clicked, window, [window, controller, edit, focusAfter] {
        // Clicks outside editing do nothing, not even the focus move.
        if (!controller->isEditing())
            return;
        // A cancelled pick, an empty optional, leaves the field's text as it was; the focus moves
        // to focusAfter in either case.
        if (const std::optional<QString> code = pickCode(window, controller->database(),
                QStringLiteral("出版物语种"), QStringLiteral("ZPYZ")))
            edit->setText(*code);
        focusAfter->setFocus();
    });
}

void keepTitleCodes(
    BrowseEditController *controller, QLineEdit *issn, QLineEdit *cn, QLineEdit *classNumber)
{
    keepUpperCase(cn);
    if (classNumber)
        keepUpperCase(classNumber);
    // The filter is parented to the ISSN edit and is destroyed with it; refused keys never reach
    // the edit, so keepUpperCase sees only accepted characters.
    issn->installEventFilter(new IssnKeyFilter(issn));
    keepUpperCase(issn);
    // When the operator leaves the serial number field, its text is replaced by what withCnPrefix
    // returns.
    controller->onFieldLeft(cn, [cn] { cn->setText(withCnPrefix(cn->text())); });
}

void placeBelowPages(FeatureWindow *window, QTabWidget *pages, QWidget *below, int pagesStretch)
{
    auto *splitter = new QSplitter(Qt::Vertical, window);
    // pages must already sit in the window's body; they are taken out, and the splitter takes
    // their place at index 0 with stretch 1.
    window->body()->removeWidget(pages);
    splitter->addWidget(pages);
    splitter->addWidget(below);
    // Stretch factors share out extra height: with pagesStretch 3, the pages get three parts for
    // each part that below gets.
    splitter->setStretchFactor(0, pagesStretch);
    splitter->setStretchFactor(1, 1);
    window->body()->insertWidget(0, splitter, 1);
}

QGridLayout *makeSearchBoxes(QWidget *parent, const QString &firstCaption, QLineEdit *&first,
    QLineEdit *&responsible, QLineEdit *&issn)
{
    // The layout has no parent; the caller must put it in a widget or layout for the boxes to
    // appear.
    auto *boxes = new QGridLayout;
    int row = 0;
    // Each pair holds a caption and the address of a caller's pointer, so the new edits reach
    // first, responsible and issn; rows run 0 to 2, with labels in column 0 and edits in column 1.
    for (auto [caption, edit] : { std::pair { firstCaption, &first },
             std::pair { QStringLiteral("责任者："), &responsible },
             std::pair { QStringLiteral("ISSN："), &issn } }) {
        *edit = new QLineEdit(parent);
        boxes->addWidget(new QLabel(caption, parent), row, 0);
        boxes->addWidget(*edit, row++, 1);
    }
    return boxes;
}

void restoreColumnLayout(const AppState &state, const QString &section, QTableView *grid,
    QSqlDatabase db, const QString &table, const QStringList &designFields, int width)
{
    const GridDictionary dict = GridDictionary::load(db, table);
    QList<GridColumn> design;
    for (const QString &field : designFields)
        design << GridColumn { field, dict.captionOf(field), width };
    // The design columns go on first. SetupGridColumns then receives the stored LLNAME string and
    // the same dictionary, so a saved layout is laid over the design.
    applyGridColumns(grid, design);
    SetupGridColumns(
        IniFile(state.settingsFile()).readString(section, QStringLiteral("LLNAME")), grid, dict);
}

QTableView *makeResultGrid(QWidget *parent, QAbstractItemModel *model)
{
    auto *grid = readOnlyGrid(parent);
    grid->setModel(model);
    return grid;
}

QWidget *makeSearchModeBox(QWidget *parent, QRadioButton *&exact, QRadioButton *&containing)
{
    auto *mode = new QGroupBox(parent);
    auto *row = new QHBoxLayout(mode);
    exact = new QRadioButton(QStringLiteral("精确"), mode);
    exact->setObjectName(QStringLiteral("RadioExact"));
    containing = new QRadioButton(QStringLiteral("模糊"), mode);
    containing->setObjectName(QStringLiteral("RadioContaining"));
    // Radio buttons with one parent exclude each other, so checking exact here makes it the
    // starting mode.
    exact->setChecked(true);
    row->addWidget(exact);
    row->addWidget(containing);
    return mode;
}

QHBoxLayout *makeConfirmButtons(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel)
{
    ok = new QPushButton(QStringLiteral("确认"), dialog);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    cancel = new QPushButton(QStringLiteral("放弃"), dialog);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : { ok, cancel }) {
        // With autoDefault off, Enter in the dialog does not click whichever of the two buttons
        // has the focus.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // Only cancel is wired here; what ok does is left to the caller.
    onAction(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return buttons;
}

void showRecordInBoxes(const QSqlRecord &record, const QList<std::pair<QString, QWidget *>> &boxes)
{
    for (const auto &[field, box] : boxes) {
        // A field the record lacks, as in an empty QSqlRecord, yields an invalid value whose text
        // is empty, so every box is given empty text.
        const QString text = record.value(field).toString();
        if (auto *edit = qobject_cast<QLineEdit *>(box))
            edit->setText(text);
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(box))
            memo->setPlainText(text);
        else if (auto *list = qobject_cast<QComboBox *>(box))
            showListValue(list, text);
    }
}

void saveColumnLayout(
    QWidget *window, const AppState &state, const QString &section, const QTableView *grid)
{
    saveSettings(window, state.settingsFile(),
        IniChanges().setString(section, QStringLiteral("LLNAME"), currentColumnLayout(grid)));
}

AnnualPriceRule::AnnualPriceRule(BrowseEditController *controller, QLineEdit *unitPrice,
    QLineEdit *annualPrice, QComboBox *frequency)
    : QObject(controller)
    , m_unit(unitPrice)
    , m_annual(annualPrice)
    , m_frequency(frequency)
    , m_controller(controller)
{
    // Any change of the controller's state forgets that the annual price was typed.
    onAction(controller, &BrowseEditController::stateChanged, this, [this] { m_typed = false; });
    // Without an annual price edit the flag is never set, so a frequency change always recomputes.
    if (annualPrice)
        onAction(annualPrice, &QLineEdit::textEdited, this, [this] { m_typed = true; });
    // Leaving the unit price recomputes even over a typed annual price. If the operator types 120
    // as the annual price, a new frequency keeps 120, but leaving the unit price field overwrites
    // it.
    controller->onFieldLeft(unitPrice, [this] {
        m_typed = false;
        recompute();
    });
    // activated fires only for the operator's choice, not when code changes the current item.
    onAction(frequency, &QComboBox::activated, this, [this] {
        if (!m_typed)
            recompute();
    });
}

void AnnualPriceRule::recompute()
{
    // Nothing happens outside editing or while the unit price is blank.
    if (!m_controller->isEditing() || m_unit->text().trimmed().isEmpty())
        return;
    // Text that parseMoneyFen cannot read counts as 0 fen, so the annual price is computed from a
    // unit price of 0.
    const std::optional<qint64> unit = parseMoneyFen(m_unit->text());
    const QString annual = moneyText(annualPriceFen(unit.value_or(0), m_frequency->currentText()));
    // With no annual price edit, the value is written straight to field DGZJ through the
    // controller, as a number.
    if (m_annual)
        m_annual->setText(annual);
    else
        m_controller->setValue(QStringLiteral("DGZJ"), annual.toDouble());
}

} // namespace lectora::periodicals
