/*
 * Shows readers in a browse-and-edit window over the TSG_READER table: a grid of readers, an edit
 * panel of bound fields with a photo beside it, and commands to add, change, delete, query and
 * print. The frame's controller holds the current row and the edit state. Saving goes through
 * write, which hands the edited reader and m_original to saveReader. m_original holds the card
 * number the row had when editing began and is cleared on insert, which tells a change from a new
 * reader. Photos are stored through storePhoto, which first saves the typed fields and then
 * resumes editing.
 */
#include "circulation/reader_registration_window.h"

#include "circulation/departments.h"
#include "circulation/reader_photo_dialog.h"
#include "circulation/reader_photos.h"
#include "circulation/reader_print_dialog.h"
#include "circulation/reader_types.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/button_menu.h"
#include "shell/code_field.h"
#include "shell/date_mask.h"
#include "shell/enter_moves_focus.h"
#include "shell/fresh_list.h"
#include "shell/guarded_action.h"
#include "shell/money_delegate.h"
#include "shell/query_builder_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora {

namespace {

// Section name under which the grid's column layout is kept, page by page.
constexpr auto kReaderRegistrationSection = "TSGDZDJ";

// The grid's default columns with titles and widths; used as the fallback layout kept per page and
// applied again after the rows are selected.
QList<GridColumn> designColumns()
{
    return {
        { .field = QStringLiteral("BMNAME"), .title = QStringLiteral("部门名称"), .width = 100 },
        { .field = QStringLiteral("READNAME"), .title = QStringLiteral("读者姓名"), .width = 80 },
        { .field = QStringLiteral("ZJNO"), .title = QStringLiteral("证件号码"), .width = 100 },
        { .field = QStringLiteral("SENDDATE"), .title = QStringLiteral("发证日期"), .width = 80 },
        { .field = QStringLiteral("READLX"), .title = QStringLiteral("读者类型"), .width = 80 },
        { .field = QStringLiteral("YXNO"), .title = QStringLiteral("有效证件号码"), .width = 120 },
        { .field = QStringLiteral("YJYJ"), .title = QStringLiteral("押金"), .width = 80 },
    };
}

} // namespace

// The writer returns a success flag, the padded card number and a status text. newRowDefaults
// fills each appended row.
ReaderRegistrationWindow::ReaderRegistrationWindow(
    const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgdzdj"), QStringLiteral("读者登记"), parent)
    , frame(this, db, state, QStringLiteral("TSG_READER"),
          EditWindowFrame::Options { .query = true,
              .print = true,
              .buttonsUnderPages = false,
              .confirmText = QStringLiteral("确定(&Y)"),
              .confirmEnterMovesOn = true,
              // The grid's rows leave the photos out; the photo box reads the current
              // row's alone.
              .fieldsNotRead = { QStringLiteral("ZP") } },
          // A failed save is told by the engine's text after the status bar's own.
          { .messages = { .failed = QStringLiteral("数据写入失败。") },
              .newRowDefaults = [this] { newRowDefaults(); },
              .writerKey = QStringLiteral("ZJNO"),
              .writer = [this] { return write(); } })
    , m_state(state)
    , m_db(db)
{
    setHelpContext(94001);
    // Order matters: wireCommands connects to the controls that buildControls makes, and showRows
    // fills the lists and selects the rows last.
    buildControls();
    wireCommands();
    showRows();
}

void ReaderRegistrationWindow::buildControls()
{
    auto *editLayout = new QHBoxLayout(frame.editPage);
    Panel1 = new QWidget(frame.editPage);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    makeFields();
    addEditButtons(bindFields());
    editLayout->addWidget(Panel1, 1);
    editLayout->addLayout(makePhotoSide());
    // Placed in the window body just above the status bar; newRowDefaults reads it.
    CheckBox1 = new QCheckBox(QStringLiteral("复制前条记录"), this);
    body()->insertWidget(body()->indexOf(static_cast<QWidget *>(frame.StatusBar1)), CheckBox1);
    BrowseEditController *c = frame.controller;
    // Panel1 and the photo button are handed to the controller to follow the edit state.
    c->enableWhileEditing(Panel1);
    c->enableWhileEditing(SpeedButton1);

    buildMenus();

    frame.keepGridLayoutByPage(QLatin1String(kReaderRegistrationSection), designColumns());
    // The deposit column is found by field name, so MoneyDelegate lands on it wherever the layout
    // puts it.
    frame.DBGrid1->setItemDelegateForColumn(
        c->columnOf(QStringLiteral("YJYJ")), new MoneyDelegate(frame.DBGrid1));
}

// The edit panel's fields, in their tab order.
void ReaderRegistrationWindow::makeFields()
{
    // Both lists are read again each time they open: a department or reader type added
    // in its own window meanwhile is offered at once. Neither offers a blank entry.
    DBLookupComboBox1 = new FreshList(
        [this](QComboBox &list) {
            for (const Department &d : readDepartments(m_db))
                list.addItem(d.BMMC);
        },
        Panel1);
    DBEdit2 = new QLineEdit(Panel1);
    DBEdit3 = new QLineEdit(Panel1);
    DBEdit3->setObjectName(QStringLiteral("DBEdit3"));
    DBEdit4 = new QLineEdit(Panel1);
    useDateMask(DBEdit4);
    // The type names with their numbers, in one order, so a name finds its number.
    DBComboBox1 = new FreshList(
        [this](QComboBox &list) {
            // Each item shows LXMC and holds LXBH as its data; typeChosen copies the current
            // item's data into LXBH.
            QSqlQuery q = execSql(m_db, QStringLiteral("SELECT LXMC, LXBH FROM TSG_LTCS"));
            while (q.next())
                list.addItem(q.value(QStringLiteral("LXMC")).toString(),
                    q.value(QStringLiteral("LXBH")).toString());
        },
        Panel1);
    DBEdit1 = new QLineEdit(Panel1);
    DBCheckBox1 = new QCheckBox(QStringLiteral("使用IC卡"), Panel1);
    DBEdit5 = new QLineEdit(Panel1);
}

// Each field under its caption, bound to its column of the reader.
QFormLayout *ReaderRegistrationWindow::bindFields()
{
    struct FieldRow
    {
        QString label;
        QWidget *editor;
        QString field;
    };
    // Array order is form order; each editor is bound to its column by the controller.
    const FieldRow rows[] = {
        { .label = QStringLiteral("部门"), .editor = DBLookupComboBox1, .field = "BMNAME" },
        { .label = QStringLiteral("读者姓名"), .editor = DBEdit2, .field = "READNAME" },
        { .label = QStringLiteral("借书证号"), .editor = DBEdit3, .field = "ZJNO" },
        { .label = QStringLiteral("发证日期"), .editor = DBEdit4, .field = "SENDDATE" },
        { .label = QStringLiteral("读者类型"), .editor = DBComboBox1, .field = "READLX" },
        { .label = QStringLiteral("有效证件号码"), .editor = DBEdit1, .field = "YXNO" },
        { .label = QString(), .editor = DBCheckBox1, .field = "ICTF" },
        { .label = QStringLiteral("押金"), .editor = DBEdit5, .field = "YJYJ" },
    };
    auto *form = new QFormLayout(Panel1);
    for (const FieldRow &row : rows) {
        form->addRow(row.label, row.editor);
        frame.controller->bindField(row.editor, row.field);
    }
    // Leaving DBEdit3 also pads its text, connected in wireCommands.
    setUpCodeField(DBEdit3, m_state.CardNoLength, CodeChars::Any);
    return form;
}

// "确定(&Y)" and "取消" under the fields.
void ReaderRegistrationWindow::addEditButtons(QFormLayout *form)
{
    // Moved into Panel1 so that both buttons follow Panel1's enabled state with the fields.
    frame.Buttonyes->setParent(Panel1);
    frame.Buttonno->setParent(Panel1);
    // Enter on either button moves on, as in the fields.
    (new EnterMovesFocus(frame.Buttonno))->watchButton(frame.Buttonno);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(frame.Buttonyes);
    buttons->addWidget(frame.Buttonno);
    form->addRow(buttons);
}

// The photo box with its own menu, and "连接照片" under it.
QVBoxLayout *ReaderRegistrationWindow::makePhotoSide()
{
    auto *photoSide = new QVBoxLayout;
    Image1 = new QLabel(frame.editPage);
    Image1->setObjectName(QStringLiteral("Image1"));
    // A fixed 80 by 100 box with scaled contents: every photo is stretched to that size.
    Image1->setFixedSize(80, 100);
    Image1->setFrameShape(QFrame::Box);
    Image1->setScaledContents(true);
    // The menu's popup is handled in wireCommands.
    Image1->setContextMenuPolicy(Qt::CustomContextMenu);
    SpeedButton1 = new QToolButton(frame.editPage);
    SpeedButton1->setText(QStringLiteral("连接照片"));
    SpeedButton1->setFocusPolicy(Qt::NoFocus); // a speed button: Enter and Tab pass it by
    photoSide->addWidget(Image1);
    photoSide->addWidget(SpeedButton1);
    photoSide->addStretch();
    return photoSide;
}

void ReaderRegistrationWindow::buildMenus()
{
    // The photo's own menu, and the window's menu with the tool bar's commands.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // wireCommands takes these actions by index: 0 removes the photo, 1 attaches one. Keep the
    // order.
    PopupMenu1->addAction(QStringLiteral("删除照片"));
    PopupMenu1->addAction(QStringLiteral("连接照片"));
    QList<ButtonMenuItem> items;
    for (QToolButton *button :
        { frame.SpeedButtonadd, frame.SpeedButtonedit, frame.SpeedButtondelet, frame.SpeedButtoncx,
            frame.SpeedButtonPrint, frame.SpeedButtonHelp, frame.SpeedButtonClose })
        items.append({ button, button->objectName() });
    PopupMenuS = addButtonMenu(this, QStringLiteral("PopupMenuS"), items);
}

void ReaderRegistrationWindow::wireCommands()
{
    BrowseEditController *c = frame.controller;
    // The card number is padded as soon as the field is left, before any save.
    c->onFieldLeft(DBEdit3, [this] { DBEdit3->setText(padCardNumber(m_state, DBEdit3->text())); });
    // Entering Edit records the card number the row has now; Insert clears it. write and
    // storePhoto use it to tell a change from a new reader.
    onAction(c, &BrowseEditController::stateChanged, this, [this](auto state) {
        if (state == BrowseEditController::State::Edit)
            m_original = frame.controller->value(QStringLiteral("ZJNO")).toString();
        else if (state == BrowseEditController::State::Insert)
            m_original.clear();
    });
    // The photo follows the current row.
    onAction(c->mapper(), &QDataWidgetMapper::currentIndexChanged, this,
        &ReaderRegistrationWindow::showPhoto);
    frame.onRemove([this] { deleteReader(); });
    frame.onQuery([this] { queryReaders(); });
    onAction(frame.SpeedButtonPrint, &QToolButton::clicked, this,
        &ReaderRegistrationWindow::printReaders);
    onAction(SpeedButton1, &QToolButton::clicked, this, &ReaderRegistrationWindow::attachPhoto);
    onAction(DBLookupComboBox1, &QComboBox::activated, this,
        &ReaderRegistrationWindow::departmentChosen);
    onAction(DBComboBox1, &QComboBox::activated, this, &ReaderRegistrationWindow::typeChosen);
    const QList<QAction *> photoActions = PopupMenu1->actions();
    onAction(photoActions.at(0), &QAction::triggered, this, &ReaderRegistrationWindow::removePhoto);
    onAction(photoActions.at(1), &QAction::triggered, this, &ReaderRegistrationWindow::attachPhoto);
    // Both actions are enabled only while editing; removePhoto and attachPhoto also return at once
    // when not editing.
    onAction(Image1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        for (QAction *action : PopupMenu1->actions())
            action->setEnabled(isEditing());
        PopupMenu1->popup(Image1->mapToGlobal(pos));
    });
}

void ReaderRegistrationWindow::showRows()
{
    BrowseEditController *c = frame.controller;
    fillLists();
    // Rows are sorted by card number.
    c->setSort(QStringLiteral("ZJNO"));
    c->select();
    applyGridColumns(frame.DBGrid1, designColumns());
    // Shows the photo of the row that is current after the select.
    showPhoto();
    resize(620, 420);
}

void ReaderRegistrationWindow::fillLists()
{
    DBLookupComboBox1->refill();
    DBComboBox1->refill();
}

QString ReaderRegistrationWindow::currentCard() const
{
    return frame.controller->value(QStringLiteral("ZJNO")).toString();
}

// When the copy box is ticked, the defaults come from the grid's current row, which is still the
// row that was current before the append. The range check skips an empty table, where the row is
// -1.
void ReaderRegistrationWindow::newRowDefaults()
{
    BrowseEditController *c = frame.controller;
    Reader r = newReader(m_state);
    // The row that was current before the new one was appended.
    const int previous = frame.DBGrid1->currentIndex().row();
    if (CheckBox1->isChecked() && previous >= 0 && previous < c->rowCount()) {
        const QSqlRecord rec = c->rowRecord(previous);
        Reader before;
        before.BMNAME = rec.value(QStringLiteral("BMNAME")).toString();
        before.READNAME = rec.value(QStringLiteral("READNAME")).toString();
        before.ZJNO = rec.value(QStringLiteral("ZJNO")).toString();
        before.SENDDATE = rec.value(QStringLiteral("SENDDATE")).toDate();
        before.LXBH = rec.value(QStringLiteral("LXBH")).toString();
        before.READLX = rec.value(QStringLiteral("READLX")).toString();
        before.YXNO = rec.value(QStringLiteral("YXNO")).toString();
        copyPreviousReader(r, before);
    }
    c->setValue(QStringLiteral("BMNAME"), r.BMNAME);
    c->setValue(QStringLiteral("READNAME"), r.READNAME);
    c->setValue(QStringLiteral("ZJNO"), r.ZJNO);
    // Stored as text, which editedReader turns back into a date with dateFromText.
    c->setValue(QStringLiteral("SENDDATE"), dateText(r.SENDDATE));
    c->setValue(QStringLiteral("LXBH"), r.LXBH);
    c->setValue(QStringLiteral("READLX"), r.READLX);
    c->setValue(QStringLiteral("YXNO"), r.YXNO);
    c->setValue(QStringLiteral("ICTF"), r.ICTF);
    c->setValue(QStringLiteral("LOSEBJ"), r.LOSEBJ);
}

// An absent or undecodable photo gives a null image, and the label is cleared instead of keeping
// the previous reader's photo.
void ReaderRegistrationWindow::showPhoto()
{
    // Decoded in memory: no display file is written.
    const QImage photo
        = decodePhoto(readerPhoto(m_db, frame.controller->value(QStringLiteral("Mey"))));
    Image1->setPixmap(photo.isNull() ? QPixmap() : QPixmap::fromImage(photo));
}

// Runs only while editing. findText returns -1 for a type name not in the list, which clears the
// selection; typeChosen then stores an empty LXBH.
void ReaderRegistrationWindow::departmentChosen(int)
{
    if (!isEditing())
        return;
    const TypeChoice type = departmentDefaultType(m_db, DBLookupComboBox1->currentText());
    DBComboBox1->setCurrentIndex(DBComboBox1->findText(type.LXMC));
    typeChosen(DBComboBox1->currentIndex());
    // A department without a default type has nothing to tell: no box without a text.
    if (!type.LXMC.isEmpty() || !type.LXBH.isEmpty())
        showMessage(
            this, type.LXBH + type.LXMC, MessageIcon::None, QApplication::applicationName());
}

// The IC card box is enabled unless the type's LT_ICTF is kIcNone. LXBH comes from the list item,
// not the query, so it matches the name shown.
void ReaderRegistrationWindow::typeChosen(int)
{
    const TypeChoice type = readerTypeChoice(m_db, DBComboBox1->currentText());
    DBCheckBox1->setEnabled(type.LT_ICTF != kIcNone);
    frame.controller->setValue(QStringLiteral("LXBH"), DBComboBox1->currentData().toString());
}

// The name and the identity number are trimmed; the photo is read again from the database by the
// row's Mey value.
Reader ReaderRegistrationWindow::editedReader() const
{
    const BrowseEditController *c = frame.controller;
    Reader r;
    r.ZJNO = c->value(QStringLiteral("ZJNO")).toString();
    r.READNAME = c->value(QStringLiteral("READNAME")).toString().trimmed();
    r.BMNAME = c->value(QStringLiteral("BMNAME")).toString();
    r.LXBH = c->value(QStringLiteral("LXBH")).toString();
    r.READLX = c->value(QStringLiteral("READLX")).toString();
    r.SENDDATE = dateFromText(c->value(QStringLiteral("SENDDATE")).toString());
    r.YXNO = c->value(QStringLiteral("YXNO")).toString().trimmed();
    r.YJYJ = c->value(QStringLiteral("YJYJ"));
    r.ICTF = c->value(QStringLiteral("ICTF")).toBool();
    r.ICPASS = c->value(QStringLiteral("ICPASS")).toString();
    r.LOSEBJ = c->value(QStringLiteral("LOSEBJ")).toBool();
    // The stored photo stays with the row; a new row has none yet.
    r.ZP = readerPhoto(m_db, c->value(QStringLiteral("Mey")));
    return r;
}

BrowseEditController::WriteOutcome ReaderRegistrationWindow::write()
{
    Reader r = editedReader();
    // The second argument is true when an existing reader is being changed. When the IC question
    // applies and the answer is no, the password is cleared before saving.
    if (asksToKeepIcCard(r, !m_original.isEmpty()) && !askYesNo(this, kKeepIcCardQuestion))
        r.ICPASS.clear();
    const ReaderSaveOutcome out = lectora::saveReader(m_db, m_state, r, m_original);
    if (!out.message.isEmpty()) {
        showMessage(this, out.message, MessageIcon::Information);
        // A duplicate card number is cleared so that a new one can be typed.
        if (out.status == ReaderSaveOutcome::Status::Duplicate)
            DBEdit3->clear();
        if (out.focusField == QLatin1String("BMNAME"))
            DBLookupComboBox1->setFocus();
        else if (out.focusField == QLatin1String("ZJNO"))
            DBEdit3->setFocus();
        else if (out.focusField == QLatin1String("READLX"))
            DBComboBox1->setFocus();
    }
    // The padded card number is returned even when the save failed.
    return { out.ok(), padCardNumber(m_state, r.ZJNO), out.statusText };
}

// Does nothing while editing or when there is no current row.
void ReaderRegistrationWindow::deleteReader()
{
    if (isEditing() || frame.controller->currentRow() < 0)
        return;
    const Reader r = readReader(m_db, currentCard());
    // With obligations outstanding, the message of lectora::deleteReader is shown and nothing is
    // asked.
    if (readerObligations(m_db, r.ZJNO).any()) {
        showMessage(this, lectora::deleteReader(m_db, r.ZJNO).message, MessageIcon::Information);
        return;
    }
    if (!askYesNo(this, readerDeleteQuestion(r.READNAME)))
        return;
    const ReaderDeleteOutcome out = lectora::deleteReader(m_db, r.ZJNO);
    if (!out.ok)
        showMessage(this, out.message, MessageIcon::Information);
    // The rows are selected again after either outcome, positioned by the deleted card number.
    frame.controller->reselect(QStringLiteral("ZJNO"), r.ZJNO);
}

void ReaderRegistrationWindow::queryReaders()
{
    if (isEditing())
        return;
    // The result model lives only for this call; the dialog fills it.
    QSqlQueryModel result;
    QueryBuilderDialog dialog(m_state, m_db,
        QueryRequest { QStringLiteral("TSG_READER"), QStringLiteral("TSG_READER"), {}, {} },
        &result, this);
    Interaction::current().exec(dialog);
    const QString card = dialog.pickedRecord().value(QStringLiteral("ZJNO")).toString();
    // An empty card number, whether nothing was picked or the dialog was closed, leaves the
    // current row where it is.
    if (!card.isEmpty())
        frame.controller->locate(QStringLiteral("ZJNO"), card);
}

void ReaderRegistrationWindow::printReaders()
{
    if (isEditing())
        return;
    // The print dialog saves its settings in its destructor, which runs as this method returns.
    ReaderPrintDialog dialog(m_state, m_db, this);
    Interaction::current().exec(dialog);
}

void ReaderRegistrationWindow::storePhoto(const QByteArray &jpeg)
{
    // Submits the editors into the model so that editedReader sees what was typed.
    frame.controller->mapper()->submit();
    Reader r = editedReader();
    const ReaderSaveOutcome out = storeReaderPhoto(m_db, m_state, r, m_original, jpeg);
    if (!out.message.isEmpty())
        showMessage(this, out.message, MessageIcon::Information);
    if (!out.statusText.isEmpty())
        frame.StatusBar1->showMessage(out.statusText);
    if (!out.ok())
        return;
    // The row is stored with what was typed so far; the edit goes on as a change of it.
    frame.controller->reselect(QStringLiteral("ZJNO"), r.ZJNO);
    // Editing again fires stateChanged, which sets m_original to the stored card number, so a
    // later confirm changes that row instead of adding it again.
    frame.controller->edit();
    showPhoto();
}

void ReaderRegistrationWindow::attachPhoto()
{
    if (!isEditing())
        return;
    ReaderPhotoDialog dialog(m_state, DBEdit2->text(), this);
    // A cancelled dialog or an empty photo stores nothing.
    if (Interaction::current().exec(dialog) != QDialog::Accepted || dialog.photo().isEmpty())
        return;
    storePhoto(dialog.photo());
}

void ReaderRegistrationWindow::removePhoto()
{
    // An empty array is stored as the photo, through the same path as attaching one.
    if (isEditing())
        storePhoto({});
}

} // namespace lectora
