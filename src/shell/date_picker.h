#pragma once

#include "shell/date_typing.h"

#include <QDateEdit>

#include <optional>

namespace lectora {

// The program's date picker: a date edit with a drop-down calendar whose text is typed
// by the one rule of a date being typed (DateTyping), as a masked date line is. Its
// display format has fixed places, "yyyy-MM-dd" or "yyyy年MM月dd日". What is typed is
// shown as typed ("2027-1_-5_", "2027-02-30", "27__-1_-5_"): leaving the picker, Enter,
// Tab or a click elsewhere never puts another text in its place. While it shows a date,
// date() is that date; while it shows none, date() still holds the last one, so whatever
// reads the picker reads it through committedDate(). The arrow keys and the calendar set
// a whole date.
class DatePicker : public QDateEdit
{
    Q_OBJECT

public:
    explicit DatePicker(QWidget *parent = nullptr);
    DatePicker(const QDate &date, QWidget *parent);

    // The date shown, or nothing when the text shown is no date of the picker's range.
    std::optional<QDate> shownDate() const;
    // The text shown, as the operator reads it.
    QString shownText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    QString textFromDateTime(const QDateTime &dateTime) const override;

private:
    void sync();
    void show(const DateTyping &typing);
    QString toDisplay(const QString &typed) const;

    DateTyping m_typing;
    bool m_synced = false;
    // The text typed that is no date, shown in place of the picker's value m_typedOver.
    QString m_typed;
    QDateTime m_typedOver;
};

// The date `picker` shows. What shows no date is refused: the focus goes back to the
// picker and an OperatorError names the text shown ("日期不是有效日期：2027-02-30") for
// the command's guard to tell. Every command that reads a picker reads it here.
QDate committedDate(QDateEdit *picker);

} // namespace lectora
