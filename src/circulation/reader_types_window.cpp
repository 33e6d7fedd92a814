/*
 * Window for editing reader types and their parameters: a browse grid over TSG_LTCS plus an edit
 * page with the head fields and a grid of per-class count and days edits. The constructor
 * configures the EditWindowFrame with messages, new-row defaults and a writer, then builds the
 * widgets, binds each one to its column, wires the leave handlers and loads the rows. When a row
 * starts being edited, m_original records its number; an insert clears it. write() gathers the
 * controller's values into a ReaderTypeParams, lets saveReaderType validate and store it, and
 * moves the focus to whichever field the outcome names.
 */
#include "circulation/reader_types_window.h"

#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "shell/app_state.h"
#include "shell/guarded_action.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace lectora {

namespace {

// Section name under which the frame keeps the grid's column layout.
constexpr auto kReaderTypesSection = "TSGLTCS";

// A count or a number of days. What is typed stays as typed: a save refuses a text that is
// no number with a message naming the field, rather than the field dropping the letters.
QLineEdit *numberEdit(QWidget *parent, int digits)
{
    // No validator is set, on purpose: the length limit is the only restriction while typing.
    auto *edit = new QLineEdit(parent);
    edit->setMaxLength(digits);
    edit->setMaximumWidth(60);
    return edit;
}

// The loan classes in the order of their labels: three column groups, A to H, I to R and
// S to KT.
QStringList loanClassOrder()
{
    return { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "N", "O", "P", "Q", "R", "S",
        "T", "U", "V", "X", "Z", "KT" };
}

} // namespace

// Build order matters: bindFields needs the widgets made by the two build steps, and showRows
// selects only after the binding is done.
ReaderTypesWindow::ReaderTypesWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgltcs"), QStringLiteral("流通参数设置"), parent)
    , frame(this, db, state, QStringLiteral("TSG_LTCS"), EditWindowFrame::Options {},
          { .messages = PostMessages::standard(
                QStringLiteral("  类别编号重复以至系统写数据失败，请重新输入。"),
                QStringLiteral("  类别或天数有空值以至系统写数据失败，请输入。 ")),
              .newRowDefaults
              = [this] { frame.controller->setValue(QStringLiteral("LT_ICTF"), kIcNone); },
              .writerKey = QStringLiteral("LXBH"),
              .writer = [this] { return write(); } })
    , m_state(state)
    , m_db(db)
{
    setHelpContext(95002);
    auto *editLayout = new QVBoxLayout(frame.editPage);
    buildTypeFields(editLayout);
    buildClassLimits(editLayout);
    editLayout->addStretch();
    bindFields();
    wireCommands();
    showRows();
}

void ReaderTypesWindow::buildTypeFields(QBoxLayout *editLayout)
{
    Panel3 = new QWidget(frame.editPage);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *head = new QHBoxLayout(Panel3);
    DBEditLXBH = new QLineEdit(Panel3);
    DBEditLXBH->setMaximumWidth(60);
    DBEdit1 = new QLineEdit(Panel3);
    // The term allows two digits and the total three.
    DBEdit2 = numberEdit(Panel3, 2);
    DBEdit3 = numberEdit(Panel3, 3);
    DBComboBox1 = new QComboBox(Panel3);
    DBComboBox1->addItems({ kIcAll, kIcSome, kIcNone });
    head->addWidget(new QLabel(QStringLiteral("类型编号")));
    head->addWidget(DBEditLXBH);
    head->addWidget(new QLabel(QStringLiteral("读者类型")));
    head->addWidget(DBEdit1);
    head->addWidget(new QLabel(QStringLiteral("借书证期限")));
    head->addWidget(DBEdit2);
    head->addWidget(new QLabel(QStringLiteral("年")));
    // The total the lending windows call "允许借书" beside the same number.
    auto *totalCaption = new QLabel(QStringLiteral("允许借书"));
    // The buddy ties the caption's shortcut to the total field.
    totalCaption->setBuddy(DBEdit3);
    head->addWidget(totalCaption);
    head->addWidget(DBEdit3);
    head->addWidget(new QLabel(QStringLiteral("本")));
    head->addWidget(new QLabel(QStringLiteral("使用IC卡")));
    head->addWidget(DBComboBox1);
    editLayout->addWidget(Panel3);
}

void ReaderTypesWindow::buildClassLimits(QBoxLayout *editLayout)
{
    Panel4 = new QWidget(frame.editPage);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto *grid = new QGridLayout(Panel4);
    for (int g = 0; g < 3; ++g) {
        grid->addWidget(new QLabel(QStringLiteral("类别")), 0, g * 3);
        grid->addWidget(new QLabel(QStringLiteral("可借册数")), 0, g * 3 + 1);
        grid->addWidget(new QLabel(QStringLiteral("可借天数")), 0, g * 3 + 2);
    }
    const QStringList order = loanClassOrder();
    for (int i = 0; i < order.size(); ++i) {
        const QString &c = order.at(i);
        // Index to cell: KT, at index 22, lands in group 2, row 1 + 22 % 8 = 7, columns 6 to 8.
        const int g = i / 8;
        const int row = 1 + i % 8;
        counts[c] = numberEdit(Panel4, 3);
        days[c] = numberEdit(Panel4, 3);
        grid->addWidget(new QLabel(readerTypeClassLabel(c)), row, g * 3);
        grid->addWidget(counts[c], row, g * 3 + 1);
        grid->addWidget(days[c], row, g * 3 + 2);
    }
    SystemDate = new QLineEdit(Panel4);
    SystemDate->setReadOnly(true);
    SystemDate->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(new QLabel(QStringLiteral("系统时间")), 8, 6);
    // Row 8 of the third group is the free cell left by the seven classes of S to KT. The date
    // spans the count and days columns.
    grid->addWidget(SystemDate, 8, 7, 1, 2);
    editLayout->addWidget(Panel4);
}

void ReaderTypesWindow::bindFields()
{
    BrowseEditController *c = frame.controller;
    // Both panels are enabled only while a row is being edited.
    c->enableWhileEditing(Panel3);
    c->enableWhileEditing(Panel4);
    c->bindField(DBEditLXBH, QStringLiteral("LXBH"));
    c->bindField(DBEdit1, QStringLiteral("LXMC"));
    c->bindField(DBEdit2, QStringLiteral("LT_LIMT"));
    c->bindField(DBEdit3, QStringLiteral("LT_SUM"));
    c->bindField(DBComboBox1, QStringLiteral("LT_ICTF"));
    for (const QString &loanClass : loanClassOrder()) {
        c->bindField(counts[loanClass], countField(loanClass));
        c->bindField(days[loanClass], daysField(loanClass));
    }
}

void ReaderTypesWindow::wireCommands()
{
    BrowseEditController *c = frame.controller;
    c->onFieldLeft(
        DBEditLXBH, [this] { DBEditLXBH->setText(padReaderTypeNumber(DBEditLXBH->text())); });
    c->onFieldLeft(DBEdit1, [this] { leaveName(); });
    c->onFieldLeft(days[QStringLiteral("A")], [this] { leaveClassADays(); });
    // The number is taken as the edit starts, before the user can change LXBH, so the save can
    // find the stored row and carry a new number over.
    onAction(c, &BrowseEditController::stateChanged, this, [this](auto state) {
        if (state == BrowseEditController::State::Edit)
            m_original = frame.controller->value(QStringLiteral("LXBH")).toString();
        else if (state == BrowseEditController::State::Insert)
            m_original.clear();
    });
    frame.onRemove([this] { deleteType(); });
}

void ReaderTypesWindow::showRows()
{
    frame.controller->setSort(QStringLiteral("LXMC"));
    frame.controller->select();
    // The resize comes before the column design, so width() - 16 is measured from the 760-pixel
    // width.
    resize(760, 480);
    const QList<GridColumn> design = dictionaryGridColumns(m_db, QStringLiteral("TSG_LTCS"),
        { QStringLiteral("ICCOM"), QStringLiteral("ICCARD") }, width() - 16);
    applyGridColumns(frame.DBGrid1, design);
    frame.keepGridLayoutByPage(QLatin1String(kReaderTypesSection), design);
}

void ReaderTypesWindow::activated()
{
    FeatureWindow::activated();
    // Refreshed on each activation, it shows the working date that a save stamps into LT_SYSDATE.
    SystemDate->setText(dateText(m_state.WorkDate));
}

// Gives the same refusals as checkReaderType at once, so the user hears them on leaving the name,
// not only at save time.
void ReaderTypesWindow::leaveName()
{
    const QString name = DBEdit1->text().trimmed();
    QString message;
    if (name.isEmpty())
        message = QStringLiteral("读者类型不能为空,按ESC取消！");
    else if (readerTypeNameTaken(m_db, name, m_original))
        message = QStringLiteral("读者类型重复，请核实。按ESC取消！！");
    if (message.isEmpty())
        return;
    // Focus goes back to the name. The save still checks again, because leaving the field can be
    // skipped.
    showMessage(this, message, MessageIcon::Information);
    DBEdit1->setFocus();
}

void ReaderTypesWindow::leaveClassADays()
{
    // Class A typed once during an addition goes to every class.
    if (frame.controller->state() != BrowseEditController::State::Insert)
        return;
    ReaderTypeParams typed;
    typed.counts[QStringLiteral("A")] = counts[QStringLiteral("A")]->text();
    typed.days[QStringLiteral("A")] = days[QStringLiteral("A")]->text();
    // Class A's own fields are set again too, and every other class loses whatever was typed
    // there.
    copyClassAToAll(typed);
    for (const QString &loanClass : readerTypeClasses()) {
        counts[loanClass]->setText(typed.counts.value(loanClass).toString());
        days[loanClass]->setText(typed.days.value(loanClass).toString());
    }
}

BrowseEditController::WriteOutcome ReaderTypesWindow::write()
{
    const BrowseEditController *c = frame.controller;
    ReaderTypeParams type;
    // The number is left unpadded here; saveReaderType pads it, and the return value pads it again
    // to match.
    type.LXBH = c->value(QStringLiteral("LXBH")).toString();
    type.LXMC = c->value(QStringLiteral("LXMC")).toString().trimmed();
    type.LT_LIMT = c->value(QStringLiteral("LT_LIMT"));
    type.LT_SUM = c->value(QStringLiteral("LT_SUM"));
    type.LT_ICTF = c->value(QStringLiteral("LT_ICTF")).toString();
    for (const QString &loanClass : readerTypeClasses()) {
        type.counts[loanClass] = c->value(countField(loanClass));
        type.days[loanClass] = c->value(daysField(loanClass));
    }
    const ReaderTypeSaveOutcome out = saveReaderType(m_db, m_state, type, m_original);
    for (const QString &message : out.messages)
        showMessage(this, message, MessageIcon::Information);
    // A class field name is also non-empty, so DBEdit1 takes the focus first and then the loop
    // below moves it on to the class edit.
    if (out.focusField == QLatin1String("LT_SUM"))
        DBEdit3->setFocus();
    else if (out.focusField == QLatin1String("LT_LIMT"))
        DBEdit2->setFocus();
    else if (!out.focusField.isEmpty())
        DBEdit1->setFocus();
    for (const QString &loanClass : readerTypeClasses()) {
        if (out.focusField == countField(loanClass))
            counts[loanClass]->setFocus();
        else if (out.focusField == daysField(loanClass))
            days[loanClass]->setFocus();
    }
    // The padded number lets the frame reselect the saved row under writerKey LXBH.
    return { out.ok, padReaderTypeNumber(type.LXBH), out.statusText };
}

void ReaderTypesWindow::deleteType()
{
    if (!frame.controller->hasRows() || frame.controller->currentRow() < 0)
        return;
    // The type is read again from the database so the question names the stored type name.
    const ReaderTypeParams type
        = readReaderType(m_db, frame.controller->value(QStringLiteral("LXBH")).toString());
    if (!askYesNo(this, readerTypeDeleteQuestion(type.LXMC)))
        return;
    const DeleteOutcome out = deleteReaderType(m_db, type.LXBH);
    if (!out.ok)
        showMessage(this, out.message, MessageIcon::Warning);
    // The grid is reselected whether or not the delete succeeded, keeping the cursor on the same
    // number when the row still exists.
    frame.controller->reselect(QStringLiteral("LXBH"), type.LXBH);
}

} // namespace lectora
