#include "interaction.h"

#include "qt_chinese.h"
#include "screen_fit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSpacerItem>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace lectora {

namespace {
Interaction *g_installedInteraction = nullptr;

QMessageBox::Icon toQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The window a box was raised over. Once the operator's action that raised it has ended,
// the keyboard is in that window, never in another: a control of it disabled or hidden by
// what the answer did hands the focus along the main window's chain, into whichever MDI
// child comes next, whose window the keys typed next would reach. A window the action
// opened itself takes the focus as it should.
struct RaisingWindow
{
    QPointer<QWidget> scope;
    QPointer<QWidget> control; // the control that had the focus in it
    QList<QPointer<QWidget>> others; // the windows beside it as the box came up
};
RaisingWindow g_raising;
int g_actionsRunning = 0;

bool takesFocus(const QWidget *w, const QWidget *scope)
{
    return w && w->isEnabled() && w->isVisibleTo(scope) && (w->focusPolicy() & Qt::TabFocus);
}

void noteRaisingWindow(QWidget *control)
{
    if (g_raising.scope || !control)
        return; // an earlier box of the same action raised it already
    QWidget *scope = focusScope(control);
    QList<QPointer<QWidget>> others;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(scope->parentWidget()); sub && sub->mdiArea()) {
        for (QMdiSubWindow *other : sub->mdiArea()->subWindowList())
            if (other != sub && other->widget())
                others << other->widget();
    }
    g_raising = { scope, control, others };
}

void returnFocusToRaisingWindow()
{
    const RaisingWindow raising = std::exchange(g_raising, {});
    QWidget *scope = raising.scope;
    if (!scope || !scope->isVisible() || !scope->isEnabled())
        return;
    const QWidget *focus = scope->window()->focusWidget();
    if (focus) {
        const QWidget *now = focusScope(const_cast<QWidget *>(focus));
        if (std::none_of(raising.others.cbegin(), raising.others.cend(),
                [now](const QPointer<QWidget> &other) { return other == now; }))
            return; // in the window that raised the box, or in one the action opened
    }
    QWidget *target = raising.control;
    if (!target || !scope->isAncestorOf(target) || !takesFocus(target, scope)) {
        // The next control of the window after the one that had the focus, as Tab goes.
        QWidget *start = raising.control && scope->isAncestorOf(raising.control)
            ? raising.control.data()
            : scope;
        target = nullptr;
        int guard = 0;
        for (QWidget *w = start->nextInFocusChain(); w && w != start && guard < 10000;
             w = w->nextInFocusChain(), ++guard) {
            if (scope->isAncestorOf(w) && takesFocus(w, scope)) {
                target = w;
                break;
            }
        }
    }
    if (auto *sub = qobject_cast<QMdiSubWindow *>(scope->parentWidget()); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

// Gives the focus back, once a modal box has closed, to the control that had it when the
// box opened; unless the box's answer moved it to another control of the same window.
// Once the action that raised the box has ended, the keyboard is back in its window.
class FocusReturn
{
public:
    FocusReturn()
        : m_control(QApplication::focusWidget())
    {
        noteRaisingWindow(m_control);
    }
    ~FocusReturn()
    {
        if (g_actionsRunning == 0)
            QTimer::singleShot(0, qApp, [] { returnFocusToRaisingWindow(); });
        if (!m_control || !m_control->isEnabled() || !m_control->isVisible())
            return;
        const QWidget *now = QApplication::focusWidget();
        if (now && now != m_control && focusScope(m_control)->isAncestorOf(now))
            return;
        m_control->setFocus(Qt::ActiveWindowFocusReason);
    }
    FocusReturn(const FocusReturn &) = delete;
    FocusReturn &operator=(const FocusReturn &) = delete;

private:
    QPointer<QWidget> m_control;
};
// The keys kept from a telling box, waiting for the action behind it to end.
struct KeptKeys
{
    QPointer<QWidget> window;
    QString text;
    bool entered = false;
};
KeptKeys g_kept;

// Watches the keys sent to a box while it is up. A telling box (its one button "OK")
// closes on the scan's Enter, the scan kept. A question stays up for the operator's answer:
// what is typed into it is judged whole on its Enter. One letter of a button (是(Y), 否(N))
// or a Space, then Enter, is the operator answering with that button (the focused one for
// the Space); Enter alone answers with the focused button; anything longer is a scan, kept
// with its Enter, which answers nothing (a card "Y000000042" is no 是). A second scan while
// the question is up is refused with a beep, its Enter with it; the operator's letter and
// Enter answer still.
class ScanKeeper : public QObject
{
public:
    ScanKeeper(QMessageBox &box, QWidget *window, bool question)
        : m_box(box)
        , m_question(question)
    {
        // Keys kept by an earlier box of the same action stay first.
        if (g_kept.text.isEmpty())
            g_kept = { window, {}, false };
        qApp->installEventFilter(this);
    }
    ~ScanKeeper() override { qApp->removeEventFilter(this); }
    ScanKeeper(const ScanKeeper &) = delete;
    ScanKeeper &operator=(const ScanKeeper &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || (widget != &m_box && !m_box.isAncestorOf(widget)))
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (m_question)
            return questionKey(key);
        const bool keeping = !g_kept.text.isEmpty();
        // No code begins with a blank: a Space before anything was kept is the operator
        // pressing the box's button, as in every other box.
        if (!keeping && key->key() == Qt::Key_Space)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // A typed character is no shortcut of the box's button while a box is up.
            if (isTypedCharacter(key)) {
                key->accept();
                return true;
            }
            return false;
        }
        if (isTypedCharacter(key)) {
            g_kept.text += key->text();
            return true;
        }
        if (!keeping)
            return false;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            g_kept.entered = true;
            m_box.done(QMessageBox::Ok);
            return true;
        case Qt::Key_Backspace:
            g_kept.text.chop(1);
            return true;
        case Qt::Key_Escape:
            // The operator throws the half scan away with the box; he hears it go.
            g_kept.text.clear();
            beep();
            return false;
        default:
            beep();
            return true;
        }
    }

private:
    bool questionKey(QKeyEvent *key)
    {
        const bool typed = isTypedCharacter(key);
        if (key->type() == QEvent::ShortcutOverride) {
            // A letter typed is no shortcut of a button: it is judged on its Enter.
            if (typed) {
                key->accept();
                return true;
            }
            return false;
        }
        if (typed) {
            if (m_entry.isEmpty())
                m_firstKey = key->key();
            m_entry += key->text();
            // The button a letter names has the focus while it is all that is typed, so
            // the operator sees what his Enter will answer.
            if (QAbstractButton *named = m_entry.size() == 1 ? buttonOf(m_firstKey) : nullptr) {
                m_before = m_box.focusWidget();
                named->setFocus(Qt::ShortcutFocusReason);
            } else if (m_before) {
                m_before->setFocus(Qt::OtherFocusReason);
                m_before = nullptr;
            }
            return true;
        }
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return entered();
        case Qt::Key_Backspace:
            if (m_entry.isEmpty())
                return false;
            m_entry.chop(1);
            return true;
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
            return false;
        default:
            // Esc, Tab or an arrow throws away what was typed, with a beep; the key itself
            // does what it does in any box.
            if (!m_entry.isEmpty()) {
                forget();
                beep();
            }
            return false;
        }
    }

    // The Enter of what was typed into a question.
    bool entered()
    {
        const QString entry = std::exchange(m_entry, {});
        m_before = nullptr;
        if (entry.isEmpty() || entry == QLatin1String(" "))
            return false; // the focused button answers
        if (QAbstractButton *named = entry.size() == 1 ? buttonOf(m_firstKey) : nullptr) {
            named->click();
            return true;
        }
        if (g_kept.entered) {
            // A scan is kept already: this one has no field to wait for.
            beep();
            return true;
        }
        g_kept.text += entry;
        g_kept.entered = true;
        return true;
    }

    void forget()
    {
        m_entry.clear();
        if (m_before)
            m_before->setFocus(Qt::OtherFocusReason);
        m_before = nullptr;
    }

    QAbstractButton *buttonOf(int key) const
    {
        const QList<QAbstractButton *> buttons = m_box.buttons();
        const auto named
            = std::find_if(buttons.cbegin(), buttons.cend(), [key](const QAbstractButton *b) {
                  const QKeySequence shortcut = b->shortcut();
                  return !shortcut.isEmpty() && shortcut[0].key() == Qt::Key(key);
              });
        return named == buttons.cend() ? nullptr : *named;
    }

    QMessageBox &m_box;
    bool m_question;
    // What is typed into a question since its last Enter, and the key of its first letter.
    QString m_entry;
    int m_firstKey = 0;
    // The control that had the focus before a letter moved it to its button.
    QPointer<QWidget> m_before;
};

} // namespace

ActionInProgress::ActionInProgress()
{
    ++g_actionsRunning;
}

ActionInProgress::~ActionInProgress()
{
    if (--g_actionsRunning == 0) {
        // The keys kept go to the window's focus: first back in the window that raised
        // the box.
        returnFocusToRaisingWindow();
        deliverKeptKeys();
    }
}

bool isTypedCharacter(const QKeyEvent *event)
{
    if (event->text().isEmpty()
        || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    for (const QChar c : event->text()) {
        if (!c.isPrint())
            return false;
    }
    return true;
}

bool hasKeptKeys()
{
    return !g_kept.text.isEmpty();
}

void deliverKeptKeys()
{
    if (g_kept.text.isEmpty())
        return;
    const KeptKeys kept = std::exchange(g_kept, {});
    if (!kept.window)
        return;
    for (const QChar c : kept.text) {
        // The window may have moved the focus on after a key (a field that is full).
        QWidget *target = kept.window->window()->focusWidget();
        if (!target) {
            beep();
            return;
        }
        const QChar upper = c.toUpper();
        const int code = upper.unicode() < 0x80 ? upper.unicode() : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
    if (!kept.entered)
        return;
    if (QWidget *target = kept.window->window()->focusWidget()) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(target, &enter);
    }
}

QWidget *focusScope(QWidget *control)
{
    QWidget *scope = control;
    while (!scope->isWindow() && scope->parentWidget()
        && !qobject_cast<QMdiSubWindow *>(scope->parentWidget()))
        scope = scope->parentWidget();
    return scope;
}

Interaction &Interaction::current()
{
    static WidgetInteraction widgets;
    return g_installedInteraction ? *g_installedInteraction : widgets;
}

void Interaction::install(Interaction *interaction)
{
    g_installedInteraction = interaction;
}

QMessageBox::StandardButton WidgetInteraction::message(QWidget *parent, const QString &title,
    const QString &text, MessageIcon icon, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(toQtIcon(icon), title, text, buttons, parent);
    // A message box is sized by its text alone; a short text under a longer caption would
    // leave the window manager to cut the caption. Room for the caption, its icon and the
    // frame's buttons keeps it whole.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        const int captionWidth = box.fontMetrics().horizontalAdvance(title) + 120;
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    const FocusReturn focusReturn;
    if (!parent)
        return static_cast<QMessageBox::StandardButton>(box.exec());
    const auto answer = [&box, parent, buttons] {
        const ScanKeeper keeper(box, parent, buttons != QMessageBox::Ok);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }();
    // Shown outside an operator's action (which delivers them when it ends): the keys go
    // once the box's caller has run on.
    if (hasKeptKeys() && g_actionsRunning == 0)
        QTimer::singleShot(0, qApp, [] {
            returnFocusToRaisingWindow();
            deliverKeptKeys();
        });
    return answer;
}

namespace {

// Qt's own file dialog, as the static helpers run it, with its listing in Chinese.
QString runFileDialog(QWidget *parent, const QString &caption, const QString &dir,
    const QString &filter, QFileDialog::AcceptMode mode, QString *chosenFilter = nullptr,
    QFileDialog::Options options = {})
{
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(mode);
    dialog.setOptions(dialog.options() | options);
    dialog.setFileMode(
        mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    makeFileListingChinese(dialog);
    const FocusReturn focusReturn;
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (chosenFilter)
        *chosenFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().value(0);
}

} // namespace

QString WidgetInteraction::openFile(
    QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return runFileDialog(parent, caption, dir, filter, QFileDialog::AcceptOpen);
}

QString Interaction::saveFileAs(QWidget *parent, const QString &caption, const QString &dir,
    const QString &filter, QString *chosenFilter)
{
    if (chosenFilter)
        *chosenFilter = filter.section(QStringLiteral(";;"), 0, 0);
    return saveFile(parent, caption, dir, filter);
}

QString WidgetInteraction::saveFileAs(QWidget *parent, const QString &caption, const QString &dir,
    const QString &filter, QString *chosenFilter)
{
    return runFileDialog(parent, caption, dir, filter, QFileDialog::AcceptSave, chosenFilter);
}

void Interaction::beep()
{
    QApplication::beep();
}

void beep()
{
    Interaction::current().beep();
}

QString Interaction::appendFile(
    QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return saveFile(parent, caption, dir, filter);
}

QString WidgetInteraction::appendFile(
    QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return runFileDialog(parent, caption, dir, filter, QFileDialog::AcceptSave, nullptr,
        QFileDialog::DontConfirmOverwrite);
}

QString WidgetInteraction::saveFile(
    QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return runFileDialog(parent, caption, dir, filter, QFileDialog::AcceptSave);
}

int WidgetInteraction::exec(QDialog &dialog)
{
    keepInsideScreen(&dialog);
    const FocusReturn focusReturn;
    return dialog.exec();
}

void showMessage(QWidget *parent, const QString &text, MessageIcon icon, const QString &title)
{
    Interaction::current().message(parent, title, text, icon, QMessageBox::Ok, QMessageBox::Ok);
}

bool askYesNo(
    QWidget *parent, const QString &text, MessageIcon icon, bool defaultYes, const QString &title)
{
    return Interaction::current().message(parent, title, text, icon,
               QMessageBox::Yes | QMessageBox::No, defaultYes ? QMessageBox::Yes : QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace lectora
