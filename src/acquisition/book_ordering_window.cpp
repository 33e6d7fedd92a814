/*
 * Implements the book ordering window, an EditWindowFrame over table TSG_TSZD whose new-row
 * defaults, edit confirmation and write steps are this class's methods. The constructor builds the
 * controls, then wires commands to them, then loads and lays out the grid. The duplicate check
 * passes a found record to newRowDefaults through m_found, which is set only around the add() it
 * triggers. The grid's column layout is read from the settings file in showRows and written back
 * in closeEvent, under the same section and key.
 */
#include "acquisition/book_ordering_window.h"

#include "acquisition/acquisition_list_print_dialogs.h"
#include "acquisition/order_dialogs.h"
#include "acquisition/order_fields_panel.h"
#include "acquisition/orders.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "shell/app_state.h"
#include "shell/code_table_picker.h"
#include "shell/grid_columns.h"
#include "shell/guarded_action.h"
#include "shell/money_delegate.h"
#include "shell/record_navigator.h"
#include "shell/settings.h"
#include "shell/tool_panel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora {

namespace {

// The settings-file section and key that hold the grid's column layout. showRows reads them and
// closeEvent writes them.
const QString kBookOrderingSection = QStringLiteral("Formtsgtszd");
const QString kLayoutKey = QStringLiteral("LLNAME");

// The acceptance flag as the grid shows it.
class AcceptedDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Any nonzero value reads as accepted, so zero, null and non-numeric values all show 未验收.
    QString displayText(const QVariant &value, const QLocale &) const override
    {
        return value.toInt() != 0 ? QStringLiteral("已验收") : QStringLiteral("未验收");
    }
};

// The default design passed to layoutGridColumns together with the saved layout text and the
// table's dictionary. Each name becomes a GridColumn of field, field, 80.
const QStringList kBookOrderingDefaultColumns { "TITLE", "FTITLE", "DYZRZ", "CBM", "CBBZ", "ISBN",
    "CBS", "CBD", "CBRQ", "KB", "BBBC", "WXLX", "ZPYZ", "YDRQ", "YDJG", "ZDH", "YSJS", "FBS",
    "SDSL", "DGRQ", "ZKYF", "FLH", "DGH" };

// Only the grid columns named here are passed to the duplicate check dialog. They are matched
// case-insensitively and kept in the grid's own order.
const QStringList kDuplicateColumns { "ZPYZ", "YSJS", "WXLX", "TITLE", "KB", "ISBN", "DYZRZ", "CBS",
    "CBRQ", "CBD", "BBBC", "CBM", "FTITLE" };

} // namespace

// newRowDefaults, confirmEdit and write run as the frame's callbacks, and each written row is
// keyed by SJH.
BookOrderingWindow::BookOrderingWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgtszd"), QStringLiteral("图书征订"), parent)
    , frame(this, db, state, QStringLiteral("TSG_TSZD"),
          EditWindowFrame::Options { .print = true, .confirmText = QStringLiteral("确认(&Y)") },
          { .messages = PostMessages::standard(QStringLiteral("  记录号重复，请重新输入！  "),
                QStringLiteral("  必填字段不能为空！  ")),
              .newRowDefaults = [this] { newRowDefaults(); },
              .beforeEdit = [this] { return confirmEdit(); },
              .writerKey = QStringLiteral("SJH"),
              .writer = [this] { return write(); } })
    , m_state(state)
    , m_db(db)
{
    setHelpContext(90001);
    // Controls are built first because wireCommands connects to Panel1's fields and to
    // SpeedButtoncc. showRows comes last, once the edit page exists.
    buildControls();
    wireCommands();
    showRows();
}

void BookOrderingWindow::buildControls()
{
    BrowseEditController *c = frame.controller;

    // The duplicate check does nothing while a record is being edited, and the button is enabled
    // only while browsing.
    SpeedButtoncc = toolPanel()->addCommand(
        QStringLiteral("查重"), QStringLiteral("SpeedButtoncc"), this,
        [this] {
            if (!frame.controller->isEditing())
                checkDuplicates();
        },
        style()->standardIcon(QStyle::SP_FileDialogContentsView));
    toolPanel()->LayoutToolPanel(false);
    c->enableWhileBrowsing(SpeedButtoncc);

    Panel1 = new OrderFieldsPanel(OrderStage::Ordering, c, m_db, frame.editPage);
    DBComboBoxFXDW = Panel1->unitList();

    // What the acceptance fills in, shown but never edited here.
    auto *strip = new QWidget(frame.editPage);
    strip->setObjectName(QStringLiteral("Panel2"));
    auto *stripRow = new QHBoxLayout(strip);
    // Each strip field is read-only and cannot take focus, but it is still mapped, so it follows
    // the current row without the operator changing it.
    auto stripField = [&](const QString &label, const QString &field, QLineEdit *&edit) {
        edit = new QLineEdit(strip);
        edit->setObjectName(QStringLiteral("DBEdit") + field);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        c->mapper()->addMapping(edit, c->columnOf(field));
        stripRow->addWidget(new QLabel(label, strip));
        stripRow->addWidget(edit);
    };
    stripField(QStringLiteral("总括登记号"), QStringLiteral("ZDH"), DBEditZDH);
    stripField(QStringLiteral("实到数量"), QStringLiteral("SDSL"), DBEditSDSL);
    stripField(QStringLiteral("到馆日期"), QStringLiteral("DGRQ"), DBEditDGRQ);
    // The checkbox is not mapped. It is set from ZKYF each time the mapper's row changes, and a
    // nonzero value checks it.
    DBCheckBoxZKYF = new QCheckBox(QStringLiteral("已验收"), strip);
    DBCheckBoxZKYF->setObjectName(QStringLiteral("DBCheckBoxZKYF"));
    DBCheckBoxZKYF->setEnabled(false);
    stripRow->addWidget(DBCheckBoxZKYF);
    stripRow->addStretch();
    onAction(c->mapper(), &QDataWidgetMapper::currentIndexChanged, this,
        [this] { DBCheckBoxZKYF->setChecked(frame.controller->value("ZKYF").toInt() != 0); });

    auto *page = new QVBoxLayout(frame.editPage);
    page->addWidget(Panel1);
    page->addWidget(strip);
    page->addStretch();

    CheckBoxCopy = new QCheckBox(QStringLiteral("复制前条记录"), this);
    CheckBoxCopy->setObjectName(QStringLiteral("CheckBoxCopy"));
    frame.DBNavigator1->parentWidget()->layout()->addWidget(CheckBoxCopy);
}

bool BookOrderingWindow::confirmEdit()
{
    // An accepted order is changed only when the operator says so.
    const QString question = orderEditQuestion(m_db, frame.controller->value("SJH").toString());
    // An empty question means no confirmation is needed and the edit goes ahead. Otherwise a No
    // answer returns false and the edit does not start.
    return question.isEmpty() || askYesNo(this, question, MessageIcon::Question);
}

void BookOrderingWindow::wireCommands()
{
    // Enter in 征订人 goes to 确认.
    onAction(Panel1->edit("ZDRY"), &QLineEdit::returnPressed, frame.Buttonyes,
        [this] { frame.Buttonyes->setFocus(); });

    frame.onRemove([this] { remove(); });

    Panel1->wirePublisherPicker(m_db, QStringLiteral("CBD"));
    Panel1->wireCodePicker(QStringLiteral("WXLX"), QStringLiteral("文献类型"),
        QStringLiteral("WXLX"), false, [] { return QStringLiteral("WXLX"); });
    Panel1->wireCodePicker(QStringLiteral("ZPYZ"), QStringLiteral("作品语种"),
        QStringLiteral("ZPYZ"), true, [] { return QStringLiteral("ZPYZ"); });
    addCommandKey(this, Qt::Key_F2, SpeedButtoncc);
    onAction(frame.SpeedButtonPrint, &QToolButton::clicked, this, &BookOrderingWindow::printList);
}

void BookOrderingWindow::showRows()
{
    BrowseEditController *c = frame.controller;
    c->setSort(QStringLiteral("YDRQ"));
    c->select();
    frame.DBGrid1->setItemDelegateForColumn(
        c->columnOf(QStringLiteral("ZKYF")), new AcceptedDelegate(frame.DBGrid1));
    for (const char *money : { "YDJG" })
        frame.DBGrid1->setItemDelegateForColumn(
            c->columnOf(QLatin1String(money)), new MoneyDelegate(frame.DBGrid1));
    // The saved layout text, the default design and the table's dictionary together decide the
    // columns that are applied to the grid.
    QList<GridColumn> design;
    for (const QString &field : kBookOrderingDefaultColumns)
        design << GridColumn { field, field, 80 };
    const GridDictionary dict = GridDictionary::load(m_db, QStringLiteral("TSG_TSZD"));
    applyGridColumns(frame.DBGrid1,
        layoutGridColumns(
            IniFile(m_state.settingsFile()).readString(kBookOrderingSection, kLayoutKey), design,
            dict, 900));
    frame.PageControl1->setCurrentWidget(frame.DBGrid1);
    resize(900, 560);
}

BookOrderingWindow::~BookOrderingWindow() = default;

void BookOrderingWindow::closeEvent(QCloseEvent *event)
{
    // The current column layout is saved under the key showRows reads, before the base class
    // closes the window.
    saveSettings(this, m_state.settingsFile(),
        IniChanges().setString(
            kBookOrderingSection, kLayoutKey, currentColumnLayout(frame.DBGrid1)));
    FeatureWindow::closeEvent(event);
}

void BookOrderingWindow::newRowDefaults()
{
    BrowseEditController *c = frame.controller;
    AcquisitionRecord order;
    // m_found is set only while checkDuplicates adds a row. A new order started that way takes the
    // found record's values instead of the previous row's.
    if (m_found) {
        order = orderFromFound(m_state, *m_found);
    } else {
        AcquisitionRecord previous;
        const int row = frame.DBGrid1->currentIndex().row();
        // With no valid current row, previous stays empty, so newOrder receives an empty record
        // even when CheckBoxCopy is checked.
        if (row >= 0 && row < c->rowCount()) {
            const QSqlRecord r = c->rowRecord(row);
            for (const QString &field : orderCopiedFields())
                previous.insert(field, r.value(field));
        }
        order = newOrder(m_state, previous, CheckBoxCopy->isChecked());
    }
    c->setValues(order);
}

BrowseEditController::WriteOutcome BookOrderingWindow::write()
{
    const BrowseEditController *c = frame.controller;
    AcquisitionRecord order;
    for (const QString &field : orderFields())
        order.insert(field, c->value(field));
    // A failed check shows its message, moves focus to the failing field and returns a default
    // outcome, so saveOrder is not reached.
    const EntryCheck check = checkOrder(order);
    if (!check.ok) {
        showMessage(this, check.message, MessageIcon::Information);
        Panel1->focusField(check.focusField);
        return {};
    }
    saveOrder(m_db, order);
    // On success, the saved order's SJH is reported as the key of the written row.
    return { true, order.value("SJH"), {} };
}

void BookOrderingWindow::remove()
{
    BrowseEditController *c = frame.controller;
    // Without a current row there is no SJH to delete. The confirmation text comes from
    // orderDeleteQuestion for that SJH.
    if (c->currentRow() < 0)
        return;
    const QString sjh = c->value("SJH").toString();
    if (!askYesNo(this, orderDeleteQuestion(m_db, sjh), MessageIcon::Question))
        return;
    deleteOrder(m_db, sjh);
    // After the delete, the rows are reselected with a null SJH as the row to return to.
    c->reselect(QStringLiteral("SJH"), QVariant());
}

void BookOrderingWindow::checkDuplicates()
{
    QList<GridColumn> columns;
    for (const GridColumn &c : gridColumns(frame.DBGrid1))
        if (kDuplicateColumns.contains(c.field, Qt::CaseInsensitive))
            columns << c;
    OrderDuplicateCheckDialog dialog(m_db, columns, this);
    Interaction::current().exec(dialog);
    if (!dialog.resultOpen())
        return;
    // m_found lives only across add(), so the found record shapes just this one new row. revert
    // then refills the mapped widgets from the model before focus moves to TITLE.
    m_found = dialog.currentFound();
    frame.controller->add();
    m_found.reset();
    frame.controller->mapper()->revert();
    Panel1->focusField("TITLE");
}

void BookOrderingWindow::printList()
{
    OrderListPrintDialog dialog(m_state, m_db, this);
    Interaction::current().exec(dialog);
}

} // namespace lectora
