/*
 * Edits one catalogue record in a grid of captioned editors, three field pairs to a row, in a
 * fixed Tab order. addControl places each editor and ties it to its upper-case field name both
 * ways. setRecord copies the whole record into m_base and shows each edited field. record() starts
 * from m_base, so fields without editors go back unchanged, and converts price, copy count and
 * dates; checkTyped must refuse bad dates before it runs. The event filter reports entering and
 * leaving fields as signals and runs the ISBN and page-count exits.
 */
#include "catalogue_edit_panel.h"

#include "admin/publishers.h"
#include "catalog/publisher_entry_dialog.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "shell/code_table_picker.h"
#include "shell/date_mask.h"
#include "shell/enter_moves_focus.h"
#include "shell/field_validators.h"
#include "shell/gbk_length_validator.h"
#include "shell/grid_columns.h"
#include "shell/guarded_action.h"
#include "shell/typed_values.h"

#include <QComboBox>
#include <QDate>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace lectora {

namespace {

// The page unit that pagesExit appends to the page count.
const QString kPages = QStringLiteral("页");

bool isDateField(const QString &field)
{
    return field == QLatin1String("DGRQ") || field == QLatin1String("BMRQ");
}

// A stored date as shown; a malformed one is shown as it stands, so it can be mended.
QString shownDate(const QVariant &value)
{
    // A date that parses is shown in the program's format; anything else keeps its first ten
    // characters as stored.
    const QDate date = dateFromField(value);
    return date.isValid() ? dateText(date) : value.toString().left(10);
}

QLineEdit *lineEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setMinimumWidth(120);
    return edit;
}

} // namespace

CatalogueEditPanel::CatalogueEditPanel(const AppState &state, QSqlDatabase db, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_db(db)
{
    setObjectName(QStringLiteral("Panel3"));
    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);

    makeEditors();
    placeEditors();
    // Tab follows the order addControl was called in, which is the order of placeEditors.
    for (int i = 1; i < m_order.size(); ++i)
        setTabOrder(m_order.at(i - 1), m_order.at(i));
    // An empty stretching row below the editors keeps them packed at the top.
    grid->setRowStretch(grid->rowCount(), 1);

    limitTyping();
    auto *enter = new EnterMovesFocus(this);
    // The ISBN editor is left out because the event filter sends its Enter to the publication
    // place instead.
    for (QWidget *editor : std::as_const(m_order))
        if (editor != DBEdit5)
            enter->watch(editor);

    wirePickers();
}

// The editors in their Tab order; the pickers' "..." buttons.
void CatalogueEditPanel::makeEditors()
{
    DBEdit9 = lineEdit(this);
    DBEditFLH = lineEdit(this);
    DBEditPJH = lineEdit(this);
    DBEditJS = lineEdit(this);
    DBEdit4 = lineEdit(this);
    DBEdit6 = lineEdit(this);
    DBEdit1 = lineEdit(this);
    DBEditDYZRZ = lineEdit(this);
    DBEdit8 = lineEdit(this);
    DBEdit_WXLX = lineEdit(this);
    DBEditkb = lineEdit(this);
    DBEdit10 = lineEdit(this);
    DBEdit5 = lineEdit(this);
    DBEdit12 = lineEdit(this);
    DBEdit11 = lineEdit(this);
    DBEdit20 = lineEdit(this);
    DBEdit16 = lineEdit(this);
    DBEdit17 = lineEdit(this);
    DBEdit13 = lineEdit(this);
    DBEdit18 = lineEdit(this);
    DBComboBox1 = new QComboBox(this);
    DBComboBox1->setEditable(true);
    // A typed binding that is not listed is kept as the text without being added to the list.
    DBComboBox1->setInsertPolicy(QComboBox::NoInsert);
    DBComboBox1->addItems({ QStringLiteral("精装本"), QStringLiteral("平装本"),
        QStringLiteral("软精装"), QStringLiteral("压膜本") });
    DBEdit15 = lineEdit(this);
    DBEdit19 = lineEdit(this);
    DBEdit25 = lineEdit(this);
    DBEdit14 = lineEdit(this);
    DBEdit24 = lineEdit(this);
    DBEdit22 = lineEdit(this);
    DBEdit21 = lineEdit(this);
    // The copy count can't be typed here; it is only set through setText or setRecord.
    DBEdit21->setReadOnly(true);
    DBEdit21->setMaxLength(3);
    useDateMask(DBEdit9);
    useDateMask(DBEdit22);
    // Upper-casing with setText would move the cursor to the end, so its position is put back.
    onAction(DBEditFLH, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int pos = DBEditFLH->cursorPosition();
        DBEditFLH->setText(text.toUpper());
        DBEditFLH->setCursorPosition(pos);
    });
    Button4 = newPickerButton(this);
    Button_KB = newPickerButton(this);
    Button2 = newPickerButton(this);
}

void CatalogueEditPanel::placeEditors()
{
    // Each call takes the next grid slot and the next Tab position, so reordering these lines
    // moves fields both on screen and in Tab order.
    addControl(QStringLiteral("DGRQ"), QStringLiteral("到馆日期"), DBEdit9);
    addControl(QStringLiteral("FLH"), QStringLiteral("分类号"), DBEditFLH);
    addControl(QStringLiteral("PJH"), QStringLiteral("排架号"), DBEditPJH);
    addControl(QStringLiteral("JS"), QStringLiteral("卷册号"), DBEditJS);
    addControl(QStringLiteral("TITLE"), QStringLiteral("正题名"), DBEdit4);
    addControl(QStringLiteral("BLTITLE"), QStringLiteral("并列题名"), DBEdit6);
    addControl(QStringLiteral("FTITLE"), QStringLiteral("副题名"), DBEdit1);
    addControl(QStringLiteral("DYZRZ"), QStringLiteral("第一责任者"), DBEditDYZRZ);
    addControl(QStringLiteral("QTZRZ"), QStringLiteral("其他责任者"), DBEdit8);
    addControl(QStringLiteral("WXLX"), QStringLiteral("文献类型"), DBEdit_WXLX, Button4);
    addControl(QStringLiteral("KB"), QStringLiteral("尺寸"), DBEditkb, Button_KB);
    addControl(QStringLiteral("BBBC"), QStringLiteral("版本版次"), DBEdit10);
    addControl(QStringLiteral("ISBN"), QStringLiteral("ISBN"), DBEdit5);
    addControl(QStringLiteral("CBZ"), QStringLiteral("出版者"), DBEdit12);
    addControl(QStringLiteral("CBD"), QStringLiteral("出版地"), DBEdit11);
    addControl(QStringLiteral("CBRQ"), QStringLiteral("出版时间"), DBEdit20);
    addControl(QStringLiteral("CBM"), QStringLiteral("丛编名"), DBEdit16);
    addControl(QStringLiteral("CBBZ"), QStringLiteral("丛编编者"), DBEdit17);
    addControl(QStringLiteral("YJCS"), QStringLiteral("页数"), DBEdit13);
    addControl(QStringLiteral("HDFS"), QStringLiteral("价格"), DBEdit18);
    addControl(QStringLiteral("ZD"), QStringLiteral("装订"), DBComboBox1);
    addControl(QStringLiteral("FJ"), QStringLiteral("附件"), DBEdit15);
    addControl(QStringLiteral("FLMC"), QStringLiteral("附注"), DBEdit19);
    addControl(QStringLiteral("ZPYZ"), QStringLiteral("作品语种"), DBEdit25, Button2);
    addControl(QStringLiteral("TB"), QStringLiteral("图表"), DBEdit14);
    addControl(QStringLiteral("ZTC"), QStringLiteral("主题词"), DBEdit24);
    addControl(QStringLiteral("BMRQ"), QStringLiteral("编目时间"), DBEdit22);
    addControl(QStringLiteral("FBS"), QStringLiteral("复本数"), DBEdit21);
}

void CatalogueEditPanel::limitTyping()
{
    // Text fields take at most their dictionary length in GBK bytes.
    const GridDictionary dictionary = GridDictionary::load(m_db, QStringLiteral("TSG_TSGC"));
    for (auto it = m_editors.constBegin(); it != m_editors.constEnd(); ++it) {
        // Editors with an input mask, the combo box and FBS get no length validator, and fields
        // without a dictionary length are left free too.
        auto *edit = qobject_cast<QLineEdit *>(it.value());
        const auto field = dictionary.find(it.key());
        if (edit && edit->inputMask().isEmpty() && field && field->length > 0
            && it.key() != QLatin1String("FBS"))
            edit->setValidator(new GbkLengthValidator(field->length, edit));
    }
    // A price with letters in it would otherwise be saved as no price at all.
    DBEdit18->setValidator(newMoneyValidator(DBEdit18));
}

void CatalogueEditPanel::wirePickers()
{
    // Each picker fills its field and then moves the focus to the field after it. The language
    // picker takes a code, the other two a name.
    onAction(Button4, &QToolButton::clicked, this, [this] {
        pick(QStringLiteral("WXLX"), QStringLiteral("文献类型"), QStringLiteral("WXLX"), false,
            DBEditkb);
    });
    onAction(Button_KB, &QToolButton::clicked, this, [this] {
        pick(QStringLiteral("KB"), m_texts.sizePicker, QStringLiteral("KS"), false, DBEdit10);
    });
    onAction(Button2, &QToolButton::clicked, this, [this] {
        pick(QStringLiteral("ZPYZ"), QStringLiteral("作品语种"), QStringLiteral("ZPYZ"), true,
            DBEdit14);
    });
}

void CatalogueEditPanel::addControl(
    const QString &field, const QString &label, QWidget *editor, QToolButton *picker)
{
    auto *grid = static_cast<QGridLayout *>(layout());
    constexpr int kPairsPerRow = 3;
    // With three pairs per row, the fifth control (m_placed 4, TITLE) lands in row 1, with its
    // caption in column 2 and its editor in column 3.
    const int row = m_placed / kPairsPerRow;
    const int column = (m_placed % kPairsPerRow) * 2;
    auto *caption = new QLabel(label, this);
    caption->setBuddy(editor);
    grid->addWidget(caption, row, column, Qt::AlignRight);
    if (picker) {
        auto *box = new QHBoxLayout;
        box->setSpacing(2);
        box->addWidget(editor, 1);
        box->addWidget(picker);
        grid->addLayout(box, row, column + 1);
    } else {
        grid->addWidget(editor, row, column + 1);
    }
    grid->setColumnStretch(column + 1, 1);
    ++m_placed;
    // An editor that already has an object name keeps it; others are named after their field.
    editor->setObjectName(editor->objectName().isEmpty() ? field : editor->objectName());
    editor->installEventFilter(this);
    m_editors.insert(field, editor);
    m_fields.insert(editor, field);
    m_order << editor;
}

QWidget *CatalogueEditPanel::editorFor(const QString &field) const
{
    // Field names are matched case-insensitively because every key was stored upper-case.
    return m_editors.value(field.toUpper());
}

QString CatalogueEditPanel::text(const QString &field) const
{
    QWidget *editor = editorFor(field);
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        // An empty date mask reads as its separators only.
        if (!edit->inputMask().isEmpty() && !edit->hasAcceptableInput())
            return edit->text().remove(QLatin1Char('-')).trimmed();
        return edit->text();
    }
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        return combo->currentText();
    // A field with no editor reads from the stored record, so values set through setText carry
    // through into record().
    return m_base.value(field.toUpper()).toString();
}

void CatalogueEditPanel::setText(const QString &field, const QString &text)
{
    QWidget *editor = editorFor(field);
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(editor))
        showListValue(combo, text);
    else
        m_base.insert(field.toUpper(), text);
}

void CatalogueEditPanel::setRecord(const CatalogueRecord &record)
{
    // Keys are upper-cased on the way in, so the case of the record's own keys does not matter.
    m_base.clear();
    for (auto it = record.constBegin(); it != record.constEnd(); ++it)
        m_base.insert(it.key().toUpper(), it.value());
    for (auto it = m_editors.constBegin(); it != m_editors.constEnd(); ++it) {
        const QVariant value = m_base.value(it.key());
        QString shown;
        // Price goes through the money formatter, dates through shownDate, and NULL shows as
        // empty.
        if (it.key() == QLatin1String("HDFS"))
            shown = moneyFieldText(value);
        else if (isDateField(it.key()))
            shown = value.isNull() ? QString() : shownDate(value);
        else
            shown = value.isNull() ? QString() : value.toString();
        setText(it.key(), shown);
    }
}

CatalogueRecord CatalogueEditPanel::record() const
{
    // Starting from m_base keeps every field the panel has no editor for.
    CatalogueRecord record = m_base;
    for (auto it = m_editors.constBegin(); it != m_editors.constEnd(); ++it) {
        const QString shown = text(it.key());
        QVariant value;
        if (it.key() == QLatin1String("HDFS")) {
            // Text that does not parse as money is stored as NULL, and so is a copy count that is
            // not a whole number.
            const auto fen = parseMoneyFen(shown);
            value = fen ? fenToField(*fen) : QVariant();
        } else if (it.key() == QLatin1String("FBS")) {
            bool ok = false;
            const int copies = shown.trimmed().toInt(&ok);
            value = ok ? QVariant(copies) : QVariant();
        } else if (isDateField(it.key())) {
            // checkTyped() has refused what is no date before a save reads this.
            value = storedDate(qobject_cast<QLineEdit *>(it.value())->text()).value_or(QVariant());
        } else {
            value = shown;
        }
        record.insert(it.key(), value);
    }
    return record;
}

bool CatalogueEditPanel::checkTyped() const
{
    // Only the two dates are checked, and the first refused one stops the check. Its caption,
    // found as the label whose buddy is that editor, names it in the message.
    for (const char *field : { "DGRQ", "BMRQ" }) {
        auto *edit = qobject_cast<QLineEdit *>(editorFor(QLatin1String(field)));
        const QLabel *label = nullptr;
        for (const QLabel *candidate : findChildren<QLabel *>())
            if (candidate->buddy() == edit)
                label = candidate;
        if (edit && !storedDate(edit->text()))
            return refuseTyped(
                edit, invalidDateMessage(label ? label->text() : QString(), edit->text()));
    }
    return true;
}

void CatalogueEditPanel::pick(
    const QString &field, const QString &caption, const QString &category, bool code, QWidget *next)
{
    const std::optional<QString> choice
        = code ? pickCode(this, m_db, caption, category) : pickName(this, m_db, caption, category);
    if (choice)
        setText(field, *choice);
    // The focus moves on even when the picker was closed without a choice.
    next->setFocus();
}

bool CatalogueEditPanel::isbnExit()
{
    const QString isbn = DBEdit5->text();
    // An empty ISBN is accepted with no check and no publisher lookup.
    if (isbn.trimmed().isEmpty())
        return true;
    const IsbnCheck check = checkIsbn(isbn);
    // A wrong ISBN is kept only when the operator answers yes; otherwise the focus goes back to it
    // and false is returned.
    if (!check.valid && !askYesNo(this, m_texts.isbnWrongQuestion)) {
        DBEdit5->setFocus();
        return false;
    }
    // The focus moves to the publisher field before any lookup fills it.
    DBEdit12->setFocus();
    // No prefix: a group whose publisher ranges are unknown; a guessed one would fill in
    // another publisher's name.
    if (!check.publisherPrefix.isEmpty())
        lookupPublisher(check.publisherPrefix);
    return true;
}

void CatalogueEditPanel::lookupPublisher(const QString &prefix)
{
    // A known prefix fills the publisher name and place. An unknown one opens the entry dialog
    // with the prefix filled in, and a cancelled or unsaved entry leaves both fields untouched.
    if (const std::optional<Publisher> known = findPublisherByPrefix(m_db, prefix)) {
        setText(QStringLiteral("CBZ"), known->name);
        setText(QStringLiteral("CBD"), known->place);
        return;
    }
    PublisherEntryDialog dialog(this);
    dialog.Edit3->setText(prefix);
    Interaction::current().exec(dialog);
    if (!dialog.confirmed())
        return;
    const Publisher entered { dialog.Edit3->text(), dialog.Edit1->text(), dialog.Edit2->text() };
    if (!addPublisher(m_db, entered)) {
        showMessage(this, m_texts.publisherNotStored, MessageIcon::Information);
        return;
    }
    setText(QStringLiteral("CBZ"), entered.name);
    setText(QStringLiteral("CBD"), entered.place);
}

void CatalogueEditPanel::pagesExit()
{
    const QString pages = DBEdit13->text();
    // For example "256" becomes "256页", and a count that already ends with the unit is left alone.
    if (!pages.endsWith(kPages))
        DBEdit13->setText(pages + kPages);
}

bool CatalogueEditPanel::eventFilter(QObject *watched, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(watched);
    const QString field = m_fields.value(editor);
    // Editors the panel did not place, and every editor while the panel is disabled, get no
    // handling here.
    if (field.isEmpty() || !isEnabled())
        return QWidget::eventFilter(watched, event);

    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enterKey = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter in the ISBN field jumps to the publication place, and the focus-out that follows
        // runs the ISBN check.
        if (editor == DBEdit5 && enterKey) {
            DBEdit11->setFocus(Qt::TabFocusReason);
            return true;
        }
        // Shift+Esc in the shelf-number field asks the window for the browse of numbers already
        // given.
        if (editor == DBEditPJH && key->key() == Qt::Key_Escape
            && key->modifiers() == Qt::ShiftModifier) {
            runAction(this, [this] { emit shelfNumberBrowseRequested(); });
            return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        // The window's checks on entering and leaving a field read the library; a failure
        // is told as a command's would be, and the focus goes on.
        runAction(this, [&] { emit fieldEntered(field); });
    } else if (event->type() == QEvent::FocusOut) {
        // A message box or menu taking the focus is no leaving of the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return QWidget::eventFilter(watched, event);
        // Leaving the cataloguing date goes on to the barcode only forwards: Shift+Tab
        // goes back to the field before it, or the fields above could not be reached again.
        if (editor == DBEdit22 && reason == Qt::BacktabFocusReason)
            return QWidget::eventFilter(watched, event);
        // The ISBN check can open message boxes and move the focus, which may end this field's
        // focus again while the check runs. The flag stops that second focus-out from checking and
        // reporting the field twice.
        if (editor == DBEdit5) {
            if (m_checkingIsbn)
                return QWidget::eventFilter(watched, event);
            m_checkingIsbn = true;
            runAction(this, [this] { isbnExit(); }); // looks up the publisher
            m_checkingIsbn = false;
        } else if (editor == DBEdit13) {
            pagesExit();
        }
        // fieldLeft is emitted after the ISBN or page handling, also when the ISBN check sent the
        // focus back.
        runAction(this, [&] { emit fieldLeft(field); });
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lectora
