#pragma once

#include <QString>

class QEvent;

namespace lectora {

// A date being typed into a field of ten places, "YYYY-MM-DD": every date field of the
// program (a masked line or a picker) shows this one model and feeds it its keys, so the
// rule of typing a date is written once:
// - a digit typed at a place overwrites that place only; over a selection, the selected
//   places are blanked and the digit goes at its start; at the end of the field (no place
//   left) it starts a new date, the rest blank;
// - a separator ("-", "/", ".") ends the part before it there and starts the next part
//   blank: "2027-1-5" shows "2027-1_-5_", which is 2027-01-05; typed before a part (after
//   a whole part) it starts that part blank, so "2027-10-1" never keeps an old digit;
// - a whole date typed from anywhere is that date: keys that find no place where the
//   cursor stands (a date typed from the middle of the year, a second date straight after
//   the first) show the date they make typed afresh since the cursor was put there;
// - a key that has no place (a letter, a separator before the year or at the end,
//   Backspace at the start) beeps and changes nothing.
// What is shown is all there is: nothing is padded, filled in or finished when the field
// is left or saved; a commit reads `typedText()` as a date or refuses it.
class DateTyping
{
public:
    static constexpr int kLength = 10;
    static constexpr QChar kBlank = QLatin1Char(' ');

    enum class Key { Backspace, Delete, Home, End, Left, Right };

    // `text` is the field's ten places (blanks as `kBlank`), or empty for a blank date.
    explicit DateTyping(const QString &text = QString(), int cursor = kLength, int anchor = -1);

    // The cursor and selection put where a click, a focus change or the widget put them:
    // what is typed next starts a new run of keys.
    void place(int cursor, int anchor = -1);
    // The field shows `text` (set by the program, a paste, a pick in a calendar).
    void reset(const QString &text, int cursor, int anchor = -1);

    // A character typed; false when it beeped and changed nothing.
    bool type(QChar ch);
    // An editing or moving key; false when it beeped and changed nothing.
    bool press(Key key);

    const QString &text() const { return m_shown.text; }
    // What a commit reads: the digits and separators, blanks left out ("2027-1-5").
    QString typedText() const;
    int cursor() const { return m_shown.cursor; }
    // The other end of the selection, or the cursor when nothing is selected.
    int anchor() const { return m_shown.anchor; }
    bool hasSelection() const { return m_shown.anchor != m_shown.cursor; }

    static bool isSeparator(QChar ch);
    static QString blankDate();

private:
    struct Entry
    {
        QString text;
        int cursor = kLength;
        int anchor = kLength;

        bool digit(QChar d); // false: it had no place and started a new date
        bool separator(); // false: no place, nothing changed
        bool backspace();
        bool del();
        void move(Key key);
        void blankSelection();
    };

    void endRun();

    Entry m_shown;
    // The same keys typed into a blank date since the run began: what the run makes when
    // the shown date has no place for them.
    Entry m_afresh;
    bool m_inRun = false;
};

// An event after which the field's cursor may stand anywhere (the focus moved, a click, a
// context menu's paste): the next key starts a new run.
bool putsTheCursor(const QEvent &event);

} // namespace lectora
