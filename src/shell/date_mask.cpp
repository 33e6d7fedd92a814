#include "shell/date_mask.h"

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

} // namespace

void useDateMask(QLineEdit *field, QChar blank)
{
    field->setInputMask(QStringLiteral("9999-99-99;") + blank);
    new DateMaskGuard(field);
}

} // namespace lectora
