#pragma once

#include "circulation/circulation_records.h"
#include "circulation/reader_photos.h"
#include "shell/feature_window.h"

#include <functional>

class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace lectora {

class CardReader;
class RecordNavigator;

// Base of the circulation counter windows (lending, returning, renewal, card loss):
// their copy and reader panels, the confirm and cancel pair, and their keys (a reader
// by card or by IC card, Esc to cancel), each key taken only while its control is on.
// Its fields are off until a command turns them on; the window holds the keys meanwhile.
class CounterWindow : public FeatureWindow
{
    Q_OBJECT
public:
    CounterWindow(const QString &formName, const QString &caption, QWidget *parent = nullptr);
    ~CounterWindow() override;

protected:
    enum class Box { Shown, Typed };
    // A box of a panel, its label in `form`: shown boxes are read-only and take no focus.
    static QLineEdit *addBox(
        QFormLayout *form, const QString &label, const QString &objectName, Box kind = Box::Shown);
    // A typed box without its row, for a panel that lays it out itself.
    static QLineEdit *box(QWidget *panel, const QString &objectName, Box kind = Box::Shown);
    // The copy's barcode: digits only, at most the barcode length.
    QLineEdit *addBarcodeBox(QFormLayout *form, const QString &objectName);
    // The reader's card number, at most the card number length.
    QLineEdit *addCardBox(QFormLayout *form, const QString &label, const QString &objectName);
    // The reader panel: a form of boxes with the photo frame to its right.
    QFormLayout *makeReaderPanel(QWidget *panel, QLabel **photo);
    // The confirm and cancel buttons, right-aligned in `row` (after what it holds).
    void addConfirmButtons(QWidget *parent, QHBoxLayout *row, const QString &confirmCaption,
        QPushButton **confirm, QPushButton **cancel);

    // The tool panel's "帮助" and "退出" buttons, last on it, wired to help and close.
    void addHelpAndCloseButtons(QToolButton **help, QToolButton **close);

    // The command row of a counter that walks through loans: the record navigator, then
    // the confirm and cancel buttons.
    QWidget *makeNavigatedCommands(const QString &confirmCaption, RecordNavigator **navigator,
        QPushButton **confirm, QPushButton **cancel);
    // The copy and reader panels side by side, and the command row below them.
    void layOutSideBySide(QWidget *copyPanel, QWidget *readerPanel, QWidget *commands);

    // Runs `action` on `key` while `enabledBy` is enabled (null: always).
    void bindKey(int key, const QWidget *enabledBy, std::function<void()> action);
    void keyPressEvent(QKeyEvent *event) override;

    // A typed card number or barcode that was refused: tells `message`, empties `edit`
    // and the value last checked (`checked`), and puts the focus back in `edit`.
    void refuseTyped(QLineEdit *edit, QString &checked, const QString &message);

    // One of the open loans found by title, picked in the list dialog; -1 for none.
    int pickOpenLoan(const QList<LoanRecord> &loans);
    // The card number of the reader holding the IC card on the reader; empty when no
    // card was read (the operator has been told why) or no reader holds it (told here).
    QString icCardHolder(const CardReader &cardReader);

private:
    struct KeyBinding
    {
        int key;
        const QWidget *enabledBy;
        std::function<void()> action;
    };
    QList<KeyBinding> m_keys;
};

} // namespace lectora
