#include "shell/date_typing.h"

#include <QEvent>

#include <algorithm>

namespace lectora {

namespace {

// The parts of "YYYY-MM-DD": year, month, day; separators at 4 and 7.
struct Part
{
    int start;
    int end; // one past its last place
};
constexpr Part kParts[] = { { 0, 4 }, { 5, 7 }, { 8, 10 } };

bool isPlace(int position)
{
    return position >= 0 && position < DateTyping::kLength && position != 4 && position != 7;
}

// The place a digit typed at `cursor` goes to (past a separator), or -1 at the end.
int placeAt(int cursor)
{
    if (cursor >= DateTyping::kLength)
        return -1;
    return isPlace(cursor) ? cursor : cursor + 1;
}

// Where the cursor goes after a digit typed at `place`: past a separator that follows.
int after(int place)
{
    const int next = place + 1;
    return (next == 4 || next == 7) ? next + 1 : next;
}

int partOf(int place)
{
    return place < 4 ? 0 : place < 7 ? 1 : 2;
}

void blank(QString &text, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (isPlace(i))
            text[i] = DateTyping::kBlank;
}

} // namespace

QString DateTyping::blankDate()
{
    QString text(kLength, kBlank);
    text[4] = text[7] = QLatin1Char('-');
    return text;
}

bool DateTyping::isSeparator(QChar ch)
{
    return ch == QLatin1Char('-') || ch == QLatin1Char('/') || ch == QLatin1Char('.');
}

DateTyping::DateTyping(const QString &text, int cursor, int anchor)
{
    reset(text, cursor, anchor);
}

void DateTyping::reset(const QString &text, int cursor, int anchor)
{
    m_shown.text = blankDate();
    for (int i = 0; i < std::min<int>(text.size(), kLength); ++i)
        if (isPlace(i) && text.at(i).isDigit())
            m_shown.text[i] = text.at(i);
    place(cursor, anchor);
}

void DateTyping::place(int cursor, int anchor)
{
    m_shown.cursor = std::clamp(cursor, 0, kLength);
    m_shown.anchor = anchor < 0 ? m_shown.cursor : std::clamp(anchor, 0, kLength);
    endRun();
}

void DateTyping::endRun()
{
    m_afresh = Entry { blankDate(), 0, 0 };
    m_inRun = false;
}

QString DateTyping::typedText() const
{
    QString typed;
    for (const QChar ch : m_shown.text)
        if (ch != kBlank)
            typed += ch;
    return typed == QLatin1String("--") ? QString() : typed;
}

bool DateTyping::type(QChar ch)
{
    if (ch.isDigit() && ch.unicode() < 128) {
        Entry shown = m_shown;
        const bool inPlace = shown.digit(ch);
        m_afresh.digit(ch);
        // No place where the cursor stands: the keys of this run are a date typed afresh.
        m_shown = (!inPlace && m_inRun) ? m_afresh : shown;
        m_inRun = true;
        return true;
    }
    if (isSeparator(ch)) {
        Entry shown = m_shown;
        const bool inPlace = shown.separator();
        Entry afresh = m_afresh;
        const bool afreshTakes = afresh.separator();
        if (afreshTakes)
            m_afresh = afresh;
        const bool wasInRun = m_inRun;
        m_inRun = true;
        if (inPlace) {
            m_shown = shown;
            return true;
        }
        if (wasInRun && afreshTakes) {
            m_shown = m_afresh;
            return true;
        }
        return false;
    }
    return false;
}

bool DateTyping::press(Key key)
{
    bool done = true;
    switch (key) {
    case Key::Backspace:
        done = m_shown.backspace();
        break;
    case Key::Delete:
        done = m_shown.del();
        break;
    default:
        m_shown.move(key);
        break;
    }
    // Deleting or moving is editing in place: what is typed next starts a new run.
    endRun();
    return done;
}

void DateTyping::Entry::blankSelection()
{
    const int from = std::min(cursor, anchor);
    blank(text, from, std::max(cursor, anchor));
    cursor = anchor = from;
}

bool DateTyping::Entry::digit(QChar d)
{
    bool inPlace = true;
    if (anchor != cursor) {
        blankSelection();
    } else if (cursor >= kLength) {
        text = blankDate();
        cursor = 0;
        inPlace = false;
    }
    const int place = placeAt(cursor);
    text[place] = d;
    cursor = anchor = after(place);
    return inPlace;
}

bool DateTyping::Entry::separator()
{
    if (anchor != cursor || cursor <= 0 || cursor >= kLength)
        return false;
    int next; // the part the separator starts
    if (cursor == 4 || cursor == 5)
        next = 1;
    else if (cursor == 7 || cursor == 8)
        next = 2;
    else {
        // Inside a part: the part ends here, short.
        const int part = partOf(cursor);
        blank(text, cursor, kParts[part].end);
        next = part + 1;
    }
    if (next < 3) {
        blank(text, kParts[next].start, kParts[next].end);
        cursor = kParts[next].start;
    } else {
        cursor = kLength;
    }
    anchor = cursor;
    return true;
}

bool DateTyping::Entry::backspace()
{
    if (anchor != cursor) {
        blankSelection();
        return true;
    }
    int place = cursor - 1;
    while (place >= 0 && !isPlace(place))
        --place;
    if (place < 0)
        return false;
    text[place] = kBlank;
    cursor = anchor = place;
    return true;
}

bool DateTyping::Entry::del()
{
    if (anchor != cursor) {
        blankSelection();
        return true;
    }
    const int place = placeAt(cursor);
    if (place < 0)
        return false;
    text[place] = kBlank;
    return true;
}

void DateTyping::Entry::move(Key key)
{
    const int from = std::min(cursor, anchor);
    const int to = std::max(cursor, anchor);
    switch (key) {
    case Key::Home:
        cursor = 0;
        break;
    case Key::End:
        cursor = kLength;
        break;
    // The arrows pass over a separator, as a mask does: the cursor stands before a place
    // or at the end.
    case Key::Left:
        cursor = from != to ? from : std::max(0, cursor - 1);
        if (cursor == 4 || cursor == 7)
            --cursor;
        break;
    case Key::Right:
        cursor = from != to ? to : std::min<int>(kLength, cursor + 1);
        if (cursor == 4 || cursor == 7)
            ++cursor;
        break;
    default:
        break;
    }
    anchor = cursor;
}

bool putsTheCursor(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

} // namespace lectora
