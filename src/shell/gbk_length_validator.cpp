/*
 * A validator that caps a line edit's GBK byte length, plus helpers that predict the text a
 * keystroke would leave and test it against both limits.
 */
#include "shell/gbk_length_validator.h"

#include "platform/gbk.h"

#include <QLineEdit>

namespace lectora {

GbkLengthValidator::GbkLengthValidator(int maxBytes, QObject *parent)
    : QValidator(parent)
    , m_maxBytes(maxBytes)
{ }

QValidator::State GbkLengthValidator::validate(QString &input, int &) const
{
    return gbkLength(input) <= m_maxBytes ? Acceptable : Invalid;
}

void GbkLengthValidator::fixup(QString &input) const
{
    input = gbkLeft(input, m_maxBytes);
}

QString textAfterTyping(const QLineEdit *edit, const QString &typed, int *cursor)
{
    QString next = edit->text();
    int pos = edit->cursorPosition();
    // Typed text replaces the selection: "abcd" with "bc" selected and "x" typed gives "axd", with
    // the cursor at 2.
    if (edit->hasSelectedText()) {
        pos = edit->selectionStart();
        next.remove(pos, edit->selectedText().size());
    }
    next.insert(pos, typed);
    if (cursor)
        *cursor = pos + int(typed.size());
    return next;
}

bool beyondFieldLength(const QLineEdit *edit, const QString &typed)
{
    const QString next = textAfterTyping(edit, typed);
    if (next.size() > edit->maxLength())
        return true;
    // The byte limit is checked only when the edit's validator is a GbkLengthValidator.
    const auto *bytes = qobject_cast<const GbkLengthValidator *>(edit->validator());
    return bytes && gbkLength(next) > bytes->maxBytes();
}

} // namespace lectora
