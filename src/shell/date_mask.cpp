#include "shell/date_mask.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDropEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>

#include <algorithm>

namespace lectora {

namespace {

bool isDeletingKey(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace
        || key->matches(QKeySequence::Cut) || key->matches(QKeySequence::DeleteStartOfWord)
        || key->matches(QKeySequence::DeleteEndOfWord)
        || key->matches(QKeySequence::DeleteCompleteLine);
}

// True when `now` differs from `before` only by places that held a digit and hold none.
bool onlyBlanked(const QString &before, const QString &now)
{
    if (before.size() != now.size())
        return false;
    bool blanked = false;
    for (qsizetype i = 0; i < now.size(); ++i) {
        if (before.at(i) == now.at(i))
            continue;
        if (now.at(i).isDigit() || !before.at(i).isDigit())
            return false;
        blanked = true;
    }
    return blanked;
}

bool hasDigit(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.isDigit(); });
}

bool hasNonDigit(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar ch) { return !ch.isDigit(); });
}

class DateMaskGuard : public QObject
{
public:
    explicit DateMaskGuard(QLineEdit *field)
        : QObject(field)
        , m_field(field)
    {
        field->installEventFilter(this);
        remember();
        connect(field, &QLineEdit::textChanged, this, &DateMaskGuard::remember);
        connect(field, &QLineEdit::textEdited, this, &DateMaskGuard::checkEdit);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            return refusedKey(static_cast<QKeyEvent *>(event));
        case QEvent::Drop:
            m_meant = false;
            if (m_field->hasSelectedText()) {
                const auto *drop = static_cast<QDropEvent *>(event);
                if (drop->mimeData() && !hasDigit(drop->mimeData()->text())) {
                    event->ignore();
                    QApplication::beep();
                    return true;
                }
            }
            break;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::ContextMenu:
        case QEvent::FocusOut:
            m_meant = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The mask would first blank the selection and then take nothing of what comes:
    // such a key is refused before the field sees it.
    bool refusedKey(QKeyEvent *key)
    {
        // A digit typed over a selected date blanks it and starts the new one; when it
        // is the old date's first digit, the edit looks like a blanking alone.
        const bool typesDigit = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            && !key->text().isEmpty() && key->text().at(0).isDigit();
        m_meant = isDeletingKey(key) || typesDigit;
        // At the end of a whole date a digit has no place: it starts the date afresh, as
        // when the field is entered by Tab (a window that puts the focus in the field
        // after filling it leaves the cursor there).
        if (typesDigit && !m_field->hasSelectedText() && !m_field->isReadOnly()
            && m_field->cursorPosition() >= m_field->displayText().size())
            m_field->setCursorPosition(0);
        if (!m_field->hasSelectedText() || m_field->isReadOnly())
            return false;
        bool refused = false;
        if (key->matches(QKeySequence::Paste)) {
            const QClipboard *clipboard = QGuiApplication::clipboard();
            refused = clipboard && !hasDigit(clipboard->text());
        } else if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const QString typed = key->text();
            refused = !typed.isEmpty() && typed.at(0).isPrint() && hasNonDigit(typed);
        }
        if (refused)
            QApplication::beep();
        return refused;
    }

    void remember()
    {
        m_text = m_field->text();
        m_shown = m_field->displayText();
    }

    // What got past the keys (a paste from the field's own menu): the date is put back as
    // soon as the edit is done.
    void checkEdit()
    {
        if (m_meant || !onlyBlanked(m_shown, m_field->displayText()))
            return;
        const QString before = m_text;
        QMetaObject::invokeMethod(
            this,
            [this, before] {
                m_field->setText(before);
                QApplication::beep();
            },
            Qt::QueuedConnection);
    }

    QLineEdit *m_field;
    QString m_text; // as the field last held it
    QString m_shown; // the same with the mask's blanks
    bool m_meant = false; // the key being handled deletes or types a digit on purpose
};

bool isPlainDigit(const QKeyEvent *key)
{
    return !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        && key->text().size() == 1 && key->text().at(0).isDigit();
}

bool isModifierOnly(const QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        return true;
    default:
        return false;
    }
}

// Whether the digits typed last went into a section of the picker: the next digit goes
// on with them.
const char *const kTypingSection = "lectoraTypingSection";

class DatePickerTyping : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (auto *picker = qobject_cast<QDateTimeEdit *>(watched))
                keyPressed(picker, static_cast<const QKeyEvent *>(event));
            break;
        case QEvent::MouseButtonPress:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            // A click (on the picker or its line) or a change of focus ends the typing.
            if (auto *picker = qobject_cast<QDateTimeEdit *>(watched))
                picker->setProperty(kTypingSection, false);
            else if (auto *picker = qobject_cast<QDateTimeEdit *>(watched->parent());
                     picker && watched->isWidgetType())
                picker->setProperty(kTypingSection, false);
            break;
        default:
            break;
        }
        return false;
    }

private:
    static void keyPressed(QDateTimeEdit *picker, const QKeyEvent *key)
    {
        if (isModifierOnly(key))
            return;
        // Deleting is editing in place: the digits that follow go where the cursor is.
        if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
            picker->setProperty(kTypingSection, true);
            return;
        }
        if (!isPlainDigit(key) || picker->isReadOnly()) {
            picker->setProperty(kTypingSection, false);
            return;
        }
        // The picker itself takes a digit only over a selected section or at the end of
        // one being typed; anywhere else in a section it would drop it.
        if (!picker->property(kTypingSection).toBool()
            && picker->currentSection() != QDateTimeEdit::NoSection)
            picker->setSelectedSection(picker->currentSection());
        picker->setProperty(kTypingSection, true);
    }
};

} // namespace

void installDatePickerTyping()
{
    static QPointer<DatePickerTyping> rule;
    if (!rule)
        qApp->installEventFilter(rule = new DatePickerTyping(qApp));
}

void useDateMask(QLineEdit *field, QChar blank)
{
    field->setInputMask(QStringLiteral("9999-99-99;") + blank);
    new DateMaskGuard(field);
}

} // namespace lectora
