#include "shell/date_picker.h"

#include "platform/interaction.h"
#include "platform/operator_error.h"
#include "shell/date_mask.h"
#include "shell/date_typing.h"
#include "shell/typed_values.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace lectora {

namespace {

// A place not yet typed, as a picker shows it.
constexpr QChar kShownBlank = QLatin1Char('_');

// The ten places of a picker's text, its own separators read as "-".
QString typedPlaces(const QString &shown)
{
    QString places = shown.left(DateTyping::kLength);
    places.replace(kShownBlank, DateTyping::kBlank);
    if (places.size() == DateTyping::kLength)
        places[4] = places[7] = QLatin1Char('-');
    return places;
}

} // namespace

DatePicker::DatePicker(QWidget *parent)
    : QDateEdit(parent)
{
    // Every date of four digits the engine keeps, not only those after 1752.
    setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    lineEdit()->installEventFilter(this);
    installEventFilter(this);
    // A date set by the program, the arrows or the calendar is shown as that date.
    connect(this, &QDateEdit::dateChanged, this, [this] {
        m_typed.clear();
        m_synced = false;
    });
}

DatePicker::DatePicker(const QDate &date, QWidget *parent)
    : DatePicker(parent)
{
    setDate(date);
}

QString DatePicker::shownText() const
{
    return lineEdit()->displayText();
}

std::optional<QDate> DatePicker::shownDate() const
{
    QString places = typedPlaces(shownText());
    DateTyping typed(places);
    const std::optional<QVariant> stored = storedDate(typed.typedText());
    if (!stored || stored->isNull())
        return std::nullopt;
    const QDate date = QDate::fromString(stored->toString(), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid() || date < minimumDate() || date > maximumDate())
        return std::nullopt;
    return date;
}

QString DatePicker::toDisplay(const QString &typed) const
{
    // The picker's own separators and ending ("年", "月", "日"), from its format.
    const QString format = QDateEdit::textFromDateTime(dateTime());
    QString shown = typed;
    shown.replace(DateTyping::kBlank, kShownBlank);
    if (format.size() >= DateTyping::kLength) {
        shown[4] = format.at(4);
        shown[7] = format.at(7);
        shown += format.mid(DateTyping::kLength);
    }
    return shown;
}

void DatePicker::sync()
{
    const QLineEdit *line = lineEdit();
    const QString places = typedPlaces(line->displayText());
    const int cursor = std::min(line->cursorPosition(), int(DateTyping::kLength));
    const int anchor = std::min(selectionAnchor(line), int(DateTyping::kLength));
    if (m_synced && places == m_typing.text() && cursor == m_typing.cursor()
        && anchor == m_typing.anchor())
        return;
    m_typing.reset(places, cursor, anchor);
    m_synced = true;
}

void DatePicker::show(const DateTyping &typing)
{
    const QString display = toDisplay(typing.text());
    const std::optional<QVariant> stored = storedDate(typing.typedText());
    const QDate date = stored && !stored->isNull()
        ? QDate::fromString(stored->toString(), QStringLiteral("yyyy-MM-dd"))
        : QDate();
    // A date shown is the picker's date, also written short ("2027-1_-5_"); what is no
    // date leaves the last one in place, shown as typed.
    if (date.isValid() && date >= minimumDate() && date <= maximumDate())
        setDate(date);
    m_typed.clear();
    if (display != QDateEdit::textFromDateTime(dateTime())) {
        m_typed = display;
        m_typedOver = dateTime();
    }
    lineEdit()->setText(display);
    if (typing.hasSelection())
        lineEdit()->setSelection(typing.anchor(), typing.cursor() - typing.anchor());
    else
        lineEdit()->setCursorPosition(typing.cursor());
    m_synced = true;
}

void DatePicker::keyPressEvent(QKeyEvent *event)
{
    if (isReadOnly()) {
        QDateEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // A step goes from the date shown; from a text that is none it has nowhere to go.
        if (!shownDate()) {
            event->accept();
            beep();
            return;
        }
        m_synced = false;
        QDateEdit::keyPressEvent(event);
        return;
    default:
        break;
    }
    sync();
    if (typeDateKey(m_typing, event)) {
        event->accept();
        show(m_typing);
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void DatePicker::wheelEvent(QWheelEvent *event)
{
    if (!shownDate()) {
        event->ignore();
        return;
    }
    QDateEdit::wheelEvent(event);
}

bool DatePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (putsTheCursor(*event))
        m_synced = false;
    return QDateEdit::eventFilter(watched, event);
}

QValidator::State DatePicker::validate(QString &input, int &pos) const
{
    if (!m_typed.isEmpty() && input == m_typed)
        return QValidator::Intermediate;
    return QDateEdit::validate(input, pos);
}

void DatePicker::fixup(QString &input) const
{
    if (!m_typed.isEmpty() && input == m_typed)
        return;
    QDateEdit::fixup(input);
}

QString DatePicker::textFromDateTime(const QDateTime &dateTime) const
{
    // Leaving the picker or Enter interprets its text; what is typed stays shown.
    if (!m_typed.isEmpty() && dateTime == m_typedOver)
        return m_typed;
    return QDateEdit::textFromDateTime(dateTime);
}

QDate committedDate(QDateEdit *picker)
{
    const auto *own = qobject_cast<DatePicker *>(picker);
    if (!own)
        return picker->date();
    if (const std::optional<QDate> date = own->shownDate())
        return *date;
    if (picker->isEnabled())
        picker->setFocus();
    throw OperatorError(invalidDateMessage(QStringLiteral("日期"), own->shownText()));
}

} // namespace lectora
