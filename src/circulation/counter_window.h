#pragma once

#include "circulation/circulation_records.h"
#include "circulation/reader_photos.h"
#include "shell/feature_window.h"
#include "shell/scan_gate.h"

#include <QSqlDatabase>

#include <functional>

class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace lectora {

struct AppState;
class CardReader;
class RecordNavigator;
class ShownRecordGuard;

// Base of the circulation counter windows (lending, returning, renewal, card loss):
// their copy and reader panels, the confirm and cancel pair, and their keys (a reader
// by card or by IC card, Esc to cancel), each key taken only while its control is on.
// Its fields are off until a command turns them on; the window holds the keys meanwhile.
// Its panels' boxes are laid out by a FieldPanel over a form, bound to no field: the
// window fills them from the services' records.
class CounterWindow : public FeatureWindow
{
    Q_OBJECT
public:
    // `state` and `db`: the run's state and the library the counter works on.
    CounterWindow(const QString &formName, const QString &caption, const AppState &state,
        QSqlDatabase db, QWidget *parent = nullptr);
    ~CounterWindow() override;

protected:
    // The copy's barcode box and the reader's card box take a scan whole: what it holds is
    // read as a code on its Enter (copyCodeAtCounter, cardNumberAtCounter), and refused
    // whole when it is none. A copy's or a card's scan typed into any other field of the
    // counter goes to its box, with its Enter.
    void takeBarcodes(QLineEdit *edit);
    void takeCardNumbers(QLineEdit *edit);
    // The reader panel: a form of boxes with the photo frame to its right.
    QFormLayout *makeReaderPanel(QWidget *panel, QLabel **photo);
    // The confirm and cancel buttons, right-aligned in `row` (after what it holds).
    void addConfirmButtons(QWidget *parent, QHBoxLayout *row, const QString &confirmCaption,
        QPushButton **confirm, QPushButton **cancel);

    // The tool panel's "帮助" and "退出" buttons, last on it, wired to help and close.
    void addHelpAndCloseButtons(QToolButton **help, QToolButton **close);
    // Tab reaches the tool bar's commands, as in every window. A scan typed on one goes,
    // as on the counter's other buttons, into the field the counter waits in, and is
    // refused with a beep while none waits; its Enter presses nothing.
    void letTabReachCommands();

    // The command row of a counter that walks through loans: the record navigator, then
    // the confirm and cancel buttons.
    QWidget *makeNavigatedCommands(const QString &confirmCaption, RecordNavigator **navigator,
        QPushButton **confirm, QPushButton **cancel);
    // The copy and reader panels side by side, and the command row below them.
    void layOutSideBySide(QWidget *copyPanel, QWidget *readerPanel, QWidget *commands);

    // The card or barcode field the counter's state calls for a scan in; null while it
    // waits for a command.
    virtual QLineEdit *scanField() const { return nullptr; }
    // Whether a scan typed on a button, with no field waiting, is the window's to judge
    // whole (a reader's loan list on screen); otherwise it is refused with a beep.
    virtual bool judgesScans() const { return false; }
    // Judges such a scan, its Enter included.
    virtual void takeScan(const QString &scan);
    // A scan judged whole that names a copy: a copy of the loans in `loans`, its index; -1
    // (the operator told, naming what was scanned) for any other scan.
    int scannedLoan(const QString &scan, const QList<LoanRecord> &loans);

    // Runs `check` when the operator ends what he typed into `edit` by Enter (a scan ends
    // with one). Leaving the field looks nothing up: a click that takes the focus from it
    // must not show a record and then press the button it lands on.
    void onEntered(QLineEdit *edit, std::function<void()> check);

    // `confirm` posts only the record the screen showed: once one of `names` (its code, its
    // card, its title) no longer holds what it held when the record was shown, the command
    // is refused with a beep. recordShown() tells that a record is shown while `confirm`
    // stays on (turning it on tells it too).
    void guardShownRecord(QPushButton *confirm, QList<QLineEdit *> names);
    void recordShown();

    // Runs `action` on `key` while `enabledBy` is enabled (null: always).
    void bindKey(int key, const QWidget *enabledBy, std::function<void()> action);
    void keyPressEvent(QKeyEvent *event) override;

    // A typed card number or barcode that was refused: tells `message`, empties `edit` and
    // puts the focus back in it.
    void refuseTyped(QLineEdit *edit, const QString &message);

    // One of the open loans found by title, picked in the list dialog; -1 for none.
    int pickOpenLoan(const QList<LoanRecord> &loans);
    // The card number of the reader holding the IC card on the reader; empty when no
    // card was read (the operator has been told why) or no reader holds it (told here).
    QString icCardHolder(const CardReader &cardReader);

    const AppState &m_state;
    QSqlDatabase m_db;

private:
    struct KeyBinding
    {
        int key;
        const QWidget *enabledBy;
        std::function<void()> action;
    };
    // Where a scan typed into one of the counter's other fields goes (its copy or card box).
    ScanGate::Route routeScan(QLineEdit *typedInto, const QString &scan) const;

    QList<KeyBinding> m_keys;
    ScanGate *m_scanGate;
    QLineEdit *m_copyField = nullptr;
    QLineEdit *m_cardField = nullptr;
    ShownRecordGuard *m_shown = nullptr;
};

} // namespace lectora
