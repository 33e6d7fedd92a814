#pragma once

#include <QMessageBox>
#include <QString>

class QDialog;
class QKeyEvent;
class QWidget;

namespace lectora {

// The title of the program's own message boxes.
inline const QString kMessageTitle = QStringLiteral("Vantry科技");

enum class MessageIcon { None, Information, Warning, Error, Question };

// Every message box, question, file dialog and modal dialog of the program goes through
// the current Interaction, so tests can see and answer them.
class Interaction
{
public:
    virtual ~Interaction() = default;

    virtual QMessageBox::StandardButton message(QWidget *parent, const QString &title,
        const QString &text, MessageIcon icon, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton defaultButton)
        = 0;
    virtual QString openFile(
        QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
        = 0;
    virtual QString saveFile(
        QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
        = 0;
    // Runs `dialog` modally; returns QDialog::Accepted or QDialog::Rejected.
    virtual int exec(QDialog &dialog) = 0;
    // A save dialog for a file that is extended at its end, not replaced: it asks nothing of
    // a file that exists (the caller says what will happen to it). Unless overridden, it
    // asks saveFile().
    virtual QString appendFile(
        QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
    // A save dialog that also tells which entry of `filter` the operator chose; unless
    // overridden, it asks saveFile() and reports the first entry.
    virtual QString saveFileAs(QWidget *parent, const QString &caption, const QString &dir,
        const QString &filter, QString *chosenFilter);
    // The sound of a refusal (a scan or a key the program will not take); unless
    // overridden, the desktop's bell.
    virtual void beep();

    static Interaction &current();
    // Installs `interaction` (not owned); nullptr restores the program's own.
    static void install(Interaction *interaction);
};

// The program's implementation on QMessageBox, QFileDialog and QDialog::exec. A message
// box or dialog that closes gives the focus back to the control that had it, so the
// operator types on where he was.
class WidgetInteraction : public Interaction
{
public:
    QMessageBox::StandardButton message(QWidget *parent, const QString &title, const QString &text,
        MessageIcon icon, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton defaultButton) override;
    QString openFile(QWidget *parent, const QString &caption, const QString &dir,
        const QString &filter) override;
    QString saveFile(QWidget *parent, const QString &caption, const QString &dir,
        const QString &filter) override;
    int exec(QDialog &dialog) override;
    QString appendFile(QWidget *parent, const QString &caption, const QString &dir,
        const QString &filter) override;
    QString saveFileAs(QWidget *parent, const QString &caption, const QString &dir,
        const QString &filter, QString *chosenFilter) override;
};

// The window a control belongs to for the keyboard: its dialog or top-level window, or the
// window inside an MDI frame (whose own window is the main window, with every other child).
QWidget *focusScope(QWidget *control);

// Keys typed into a message box are a scan meant for the window behind it: a barcode
// scanner types on while a box comes up late on a busy machine, or while a question waits
// for the operator. They are kept. The scan's Enter closes a box that only tells something
// (its one button "OK"); it never answers a question, which stays up for the operator's
// own answer: what is typed into a question is judged whole on its Enter, so one letter of
// a button (是(Y), 否(N)) and Enter, or Enter alone, answers, and a scan beginning with that
// letter does not (a second scan meanwhile is refused with a beep, its Enter with it). Once
// the action that showed the box has ended, deliverKeptKeys() types the kept keys, with that
// Enter, into the control the window then has the focus on (the field its state calls
// for). A key the box cannot keep (Esc with typed keys, a command key) beeps: nothing
// typed is applied to the box's button or lost without a sound.
bool hasKeptKeys();
// A key that types a character (no command key held): what a scanner sends.
bool isTypedCharacter(const QKeyEvent *event);
void deliverKeptKeys();
// Marks an operator's action while it runs (held by the one runner of actions); the
// outermost one delivers the kept keys as it ends.
class ActionInProgress
{
public:
    ActionInProgress();
    ~ActionInProgress();
    ActionInProgress(const ActionInProgress &) = delete;
    ActionInProgress &operator=(const ActionInProgress &) = delete;
};

// A refusal the operator hears, through the current Interaction: a scan or key refused
// without a box beeps, each time it comes.
void beep();

// Shorthands for the common cases, titled "Vantry科技" unless a title is given.
void showMessage(
    QWidget *parent, const QString &text, MessageIcon icon, const QString &title = kMessageTitle);
// Yes/No question; true on Yes. `defaultYes` false preselects No.
bool askYesNo(QWidget *parent, const QString &text, MessageIcon icon = MessageIcon::Question,
    bool defaultYes = false, const QString &title = kMessageTitle);

} // namespace lectora
