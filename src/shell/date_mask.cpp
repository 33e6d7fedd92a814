#include "shell/date_mask.h"

#include "platform/interaction.h"
#include "shell/date_typing.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>

#include <algorithm>

namespace lectora {

namespace {

bool hasDigit(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.isDigit(); });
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

const QString kGuardName = QStringLiteral("lectoraDateMaskGuard");

class DateMaskGuard : public QObject
{
public:
    DateMaskGuard(QLineEdit *field, QChar blank)
        : QObject(field)
        , m_field(field)
        , m_blank(blank)
    {
        setObjectName(kGuardName);
        field->installEventFilter(this);
        remember();
        connect(field, &QLineEdit::textChanged, this, &DateMaskGuard::remember);
        connect(field, &QLineEdit::textEdited, this, &DateMaskGuard::checkEdit);
    }

    void setBlank(QChar blank)
    {
        m_blank = blank;
        m_synced = false;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPressed(static_cast<QKeyEvent *>(event));
        case QEvent::KeyRelease:
            m_meant = false;
            break;
        case QEvent::Drop:
            m_synced = false;
            if (m_field->hasSelectedText()) {
                const auto *drop = static_cast<QDropEvent *>(event);
                if (drop->mimeData() && !hasDigit(drop->mimeData()->text())) {
                    event->ignore();
                    beep();
                    return true;
                }
            }
            break;
        default:
            if (putsTheCursor(*event))
                m_synced = false;
            break;
        }
        return false;
    }

private:
    bool keyPressed(QKeyEvent *key)
    {
        if (m_field->isReadOnly())
            return false;
        sync();
        if (typeDateKey(m_typing, key)) {
            show();
            return true;
        }
        // A paste over a selected date: the mask would blank it and take no digit.
        if (key->matches(QKeySequence::Paste) && m_field->hasSelectedText()) {
            const QClipboard *clipboard = QGuiApplication::clipboard();
            if (clipboard && !hasDigit(clipboard->text())) {
                beep();
                return true;
            }
        }
        m_meant = key->matches(QKeySequence::Cut) || key->matches(QKeySequence::DeleteStartOfWord)
            || key->matches(QKeySequence::DeleteEndOfWord)
            || key->matches(QKeySequence::DeleteCompleteLine) || key->matches(QKeySequence::Undo)
            || key->matches(QKeySequence::Redo);
        return false;
    }

    // The model takes the field as it stands when anything but its own keys changed it.
    void sync()
    {
        QString shown = m_field->displayText().left(DateTyping::kLength);
        shown.replace(m_blank, DateTyping::kBlank);
        if (m_synced && shown == m_typing.text() && m_field->cursorPosition() == m_typing.cursor()
            && selectionAnchor(m_field) == m_typing.anchor())
            return;
        m_typing.reset(shown, m_field->cursorPosition(), selectionAnchor(m_field));
        m_synced = true;
    }

    // Shows the model place by place: the mask reads a whole text its own way (a blank
    // space before a digit is skipped), a place set alone is that place.
    void show()
    {
        m_meant = true;
        const QString &text = m_typing.text();
        for (int i = 0; i < DateTyping::kLength; ++i) {
            const QChar now = m_field->displayText().at(i);
            const QChar wanted = text.at(i) == DateTyping::kBlank ? m_blank : text.at(i);
            if (now == wanted)
                continue;
            m_field->setSelection(i, 1);
            if (text.at(i) == DateTyping::kBlank)
                m_field->del();
            else
                m_field->insert(QString(text.at(i)));
        }
        m_meant = false;
        if (m_typing.hasSelection())
            m_field->setSelection(m_typing.anchor(), m_typing.cursor() - m_typing.anchor());
        else
            m_field->setCursorPosition(m_typing.cursor());
        m_synced = true;
    }

    void remember()
    {
        m_text = m_field->text();
        m_shown = m_field->displayText();
    }

    // What got past the keys (a paste from the field's own menu) and only blanked digits:
    // the date is put back as soon as the edit is done.
    void checkEdit()
    {
        if (m_meant || !onlyBlanked(m_shown, m_field->displayText()))
            return;
        const QString before = m_text;
        QMetaObject::invokeMethod(
            this,
            [this, before] {
                m_field->setText(before);
                m_synced = false;
                beep();
            },
            Qt::QueuedConnection);
    }

    QLineEdit *m_field;
    QChar m_blank;
    DateTyping m_typing;
    bool m_synced = false; // the model holds what the field shows, run included
    QString m_text; // as the field last held it
    QString m_shown; // the same with the mask's blanks
    bool m_meant = false; // the edit being made deletes or types on purpose
};

} // namespace

int selectionAnchor(const QLineEdit *line)
{
    if (!line->hasSelectedText())
        return line->cursorPosition();
    const int start = line->selectionStart();
    return line->cursorPosition() == start ? start + int(line->selectedText().size()) : start;
}

bool typeDateKey(DateTyping &typing, const QKeyEvent *key)
{
    const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
    if (held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    bool typed = true;
    switch (key->key()) {
    case Qt::Key_Backspace:
        typed = typing.press(DateTyping::Key::Backspace);
        break;
    case Qt::Key_Delete:
        typed = typing.press(DateTyping::Key::Delete);
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // With Shift they select, as in any line.
        if (held & Qt::ShiftModifier)
            return false;
        typing.press(key->key() == Qt::Key_Home ? DateTyping::Key::Home
                : key->key() == Qt::Key_End     ? DateTyping::Key::End
                : key->key() == Qt::Key_Left    ? DateTyping::Key::Left
                                                : DateTyping::Key::Right);
        break;
    default: {
        const QString text = key->text();
        if (text.size() != 1 || !text.at(0).isPrint())
            return false;
        typed = typing.type(text.at(0));
        break;
    }
    }
    if (!typed)
        beep();
    return true;
}

void useDateMask(QLineEdit *field, QChar blank)
{
    field->setInputMask(QStringLiteral("9999-99-99;") + blank);
    // A field given its mask twice (by its window and by the edit it is bound in) is
    // typed by one guard, with the blank given last.
    if (auto *guard = field->findChild<QObject *>(kGuardName, Qt::FindDirectChildrenOnly))
        static_cast<DateMaskGuard *>(guard)->setBlank(blank);
    else
        new DateMaskGuard(field, blank);
}

} // namespace lectora
