/*
 * Declares the card-loss counter window. Its widgets are public members built by the constructor,
 * and its private state links each check to the write that follows it.
 */
#pragma once

#include "circulation/card_loss.h"
#include "circulation/counter_window.h"

#include <QSqlRecord>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QStatusBar;
class QTimer;
class QToolButton;

namespace lectora {

// "借书证挂失、恢复": blocks a lost card and lifts the block.
class CardLossWindow : public CounterWindow
{
    Q_OBJECT
public:
    CardLossWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);
    ~CardLossWindow() override;

    QToolButton *lossButton = nullptr;
    QToolButton *recoveryButton = nullptr;
    QToolButton *queryButton = nullptr;
    QToolButton *helpButton = nullptr;
    QToolButton *closeButton = nullptr;
    QWidget *readerPanel = nullptr;
    QLineEdit *cardEdit = nullptr;
    QLineEdit *readerNameEdit = nullptr;
    QLineEdit *readerTypeEdit = nullptr;
    QLineEdit *issueDateEdit = nullptr;
    QLineEdit *departmentEdit = nullptr;
    QLineEdit *idDocumentEdit = nullptr; // identity document, editable
    QCheckBox *inUseCheck = nullptr;
    QLabel *photo = nullptr;
    QPushButton *confirmButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QStatusBar *statusBar = nullptr;
    QTimer *promptTimer = nullptr;

    // start opens a turn and may call checkCard; checkCard also runs when a card is entered, and
    // writeFlag, cancel and query are the button commands.
    void start(CardAction action);
    void checkCard();
    void writeFlag(); // "确定(&Y)"
    void cancel(); // "取消"
    void query(); // "查询"

private:
    QCheckBox *makeFlagBox(QWidget *parent);
    void showReader(const ReaderRecord *reader);
    void toIdle();

    CardLossService m_service;
    // The action of the current turn, set by start and passed to both service calls.
    CardAction m_action = CardAction::Loss;
    // The last check; writeFlag acts only when its ok is set, and clears it afterwards.
    CardCheck m_check;
    QSqlQueryModel *m_query = nullptr;
    QSqlRecord m_picked; // the reader picked in the query's results
    // Flipped on each prompt-timer tick to show or blank the status prompt.
    bool m_blink = false;
};

} // namespace lectora
