#include "shell/date_mask.h"

#include "platform/interaction.h"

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

// A sign the operator writes between the parts of a date: "2027-1-5", "2027/01/05",
// "2027.1.5".
bool isDateSeparator(const QKeyEvent *key)
{
    return !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        && (key->text() == QLatin1String("-") || key->text() == QLatin1String("/")
            || key->text() == QLatin1String("."));
}

bool endsTyping(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab
        || key->key() == Qt::Key_Backtab;
}

// The parts of the mask "9999-99-99": the year, the month and the day.
struct DatePart
{
    int start;
    int width;
};
constexpr DatePart kDateParts[] = { { 0, 4 }, { 5, 2 }, { 8, 2 } };

// The part a digit typed with the cursor at `position` goes into (over a separator, the
// next one).
int datePartAt(int position)
{
    return position <= 3 ? 0 : position <= 6 ? 1 : 2;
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
                    beep();
                    return true;
                }
            }
            break;
        case QEvent::FocusOut:
            endPart();
            m_meant = false;
            m_part = -1;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::ContextMenu:
            m_part = -1;
            m_meant = false;
            break;
        case QEvent::KeyRelease:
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
        if (!m_field->isReadOnly() && !m_field->hasSelectedText()) {
            if (isDateSeparator(key))
                return separated();
            if (endsTyping(key))
                endPart();
        }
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
        if (typesDigit && !m_field->isReadOnly())
            countDigit();
        else if (!isModifierKey(key))
            m_part = -1;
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
            beep();
        return refused;
    }

    static bool isModifierKey(const QKeyEvent *key)
    {
        return key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control
            || key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta;
    }

    // Follows the digits typed one after another into one part of the date.
    void countDigit()
    {
        const int position
            = m_field->hasSelectedText() ? m_field->selectionStart() : m_field->cursorPosition();
        const int part = datePartAt(position);
        const int start = kDateParts[part].start;
        if (part == m_part && position == start + m_typed)
            ++m_typed;
        else if (position == start || (position == start - 1 && part > 0)) {
            m_part = part;
            m_typed = 1;
        } else
            m_part = -1; // typed over digits in the middle of a part: in place, as typed
    }

    // A separator typed after the digits of a part ends the part: a month or day of one
    // digit is that month or day ("2027-1-5" is 2027-01-05). Typed where a part begins
    // (after a whole part, which the mask passes by itself) it is passed by. A year of
    // fewer than four digits is no year: refused with a beep.
    bool separated()
    {
        if (m_part >= 0 && m_typed > 0 && m_typed < kDateParts[m_part].width) {
            if (m_part == 0) {
                beep();
                return true;
            }
            const int next = m_part + 1;
            endPart();
            m_part = -1;
            if (next < int(std::size(kDateParts)))
                m_field->setCursorPosition(kDateParts[next].start);
        }
        return true;
    }

    // The digits typed into a month or day are that month or day: one digit is made two.
    void endPart()
    {
        if (m_part <= 0 || m_typed <= 0 || m_typed >= kDateParts[m_part].width)
            return;
        const DatePart part = kDateParts[m_part];
        const QString digits = m_field->displayText().mid(part.start, m_typed);
        m_part = -1;
        if (hasNonDigit(digits))
            return;
        m_meant = true;
        m_field->setCursorPosition(part.start);
        m_field->insert(digits.rightJustified(part.width, QLatin1Char('0')));
        m_meant = false;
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
                beep();
            },
            Qt::QueuedConnection);
    }

    QLineEdit *m_field;
    QString m_text; // as the field last held it
    QString m_shown; // the same with the mask's blanks
    bool m_meant = false; // the key being handled deletes or types a digit on purpose
    // The part of the date digits are being typed into, and how many have gone in.
    int m_part = -1;
    int m_typed = 0;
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
// The section the last digits were typed into, and how many.
const char *const kDigitSection = "lectoraDigitSection";
const char *const kDigitsTyped = "lectoraDigitsTyped";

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
                return keyPressed(picker, static_cast<const QKeyEvent *>(event));
            break;
        case QEvent::MouseButtonPress:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            // A click (on the picker or its line) or a change of focus ends the typing.
            if (auto *picker = qobject_cast<QDateTimeEdit *>(watched))
                endTyping(picker);
            else if (auto *picker = qobject_cast<QDateTimeEdit *>(watched->parent());
                     picker && watched->isWidgetType())
                endTyping(picker);
            break;
        default:
            break;
        }
        return false;
    }

private:
    static void endTyping(QDateTimeEdit *picker)
    {
        picker->setProperty(kTypingSection, false);
        picker->setProperty(kDigitSection, -1);
    }

    // True when the key is dealt with here and the picker must not see it.
    static bool keyPressed(QDateTimeEdit *picker, const QKeyEvent *key)
    {
        if (isModifierOnly(key))
            return false;
        // Deleting is editing in place: the digits that follow go where the cursor is.
        if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
            picker->setProperty(kTypingSection, true);
            picker->setProperty(kDigitSection, -1);
            return false;
        }
        if (isDateSeparator(key) && !picker->isReadOnly())
            return separated(picker);
        if (!isPlainDigit(key) || picker->isReadOnly()) {
            endTyping(picker);
            return false;
        }
        // The picker itself takes a digit only over a selected section or at the end of
        // one being typed; anywhere else in a section it would drop it. Over its whole text
        // (a double click selects all of "2026年12月17日") or past its last section it
        // has no section and would drop every digit: the date is then typed afresh from
        // its first section.
        const auto *line = picker->findChild<const QLineEdit *>();
        const bool wholeSelected
            = line && line->hasSelectedText() && line->selectedText() == line->text();
        if (wholeSelected || picker->currentSection() == QDateTimeEdit::NoSection) {
            picker->setCurrentSectionIndex(0);
            picker->setSelectedSection(picker->sectionAt(0));
        } else if (!picker->property(kTypingSection).toBool()) {
            picker->setSelectedSection(picker->currentSection());
        }
        picker->setProperty(kTypingSection, true);
        const int section = picker->currentSectionIndex();
        const QVariant before = picker->property(kDigitSection);
        const int typed = before.isValid() && before.toInt() == section
            ? picker->property(kDigitsTyped).toInt() + 1
            : 1;
        picker->setProperty(kDigitSection, section);
        picker->setProperty(kDigitsTyped, typed);
        return false;
    }

    // A separator after the digits of a section ends it and goes on to the next: "2027-1-5"
    // is 2027-01-05 whatever signs the picker shows between its sections. After a section
    // that was whole (the picker went on by itself) it is passed by: it must not skip the
    // month. A year of fewer than four digits is refused with a beep.
    static bool separated(QDateTimeEdit *picker)
    {
        const int section = picker->currentSectionIndex();
        const QVariant typedIn = picker->property(kDigitSection);
        if (!typedIn.isValid() || typedIn.toInt() != section || section < 0)
            return true;
        if (picker->sectionAt(section) == QDateTimeEdit::YearSection
            && picker->property(kDigitsTyped).toInt() < 4) {
            beep();
            return true;
        }
        if (section + 1 < picker->sectionCount()) {
            picker->setCurrentSectionIndex(section + 1);
            picker->setSelectedSection(picker->sectionAt(section + 1));
        }
        endTyping(picker);
        return true;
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
