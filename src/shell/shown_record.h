#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class QAbstractButton;
class QLineEdit;

namespace lectora {

// A command that posts the record on screen (a counter's 确定) posts only the record the
// operator saw: once a field that names it (its code, its card, its title) holds anything
// but what it held when the record was shown, a click, Enter, Space or the accelerator on
// the command is refused with a beep, until a look-up shows a record again. The record is
// shown when the command is turned on, or when the window says so (shown()) after showing
// another one while the command stayed on. The command's letter (Alt+Y) presses it at
// once, on the record shown at the key.
class ShownRecordGuard : public QObject
{
public:
    ShownRecordGuard(QAbstractButton *command, QList<QLineEdit *> names);
    ~ShownRecordGuard() override;
    ShownRecordGuard(const ShownRecordGuard &) = delete;
    ShownRecordGuard &operator=(const ShownRecordGuard &) = delete;

    // The record now on screen is the one the command posts.
    void shown();
    // Whether the fields still name the record shown.
    bool current() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractButton *m_command;
    QList<QLineEdit *> m_names;
    QStringList m_shown;
};

} // namespace lectora
