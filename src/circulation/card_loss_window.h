#pragma once

#include "circulation/card_loss.h"
#include "circulation/counter_window.h"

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
class Tformtsgdzgs : public CounterWindow
{
    Q_OBJECT
public:
    explicit Tformtsgdzgs(QWidget *parent = nullptr);
    ~Tformtsgdzgs() override;

    QToolButton *SpeedButtongs = nullptr;
    QToolButton *SpeedButtonhf = nullptr;
    QToolButton *SpeedButtoncx = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QWidget *Panel2 = nullptr;
    QLineEdit *Editjszh = nullptr;
    QLineEdit *DBEdit1 = nullptr;
    QLineEdit *DBEdit2 = nullptr;
    QLineEdit *DBEdit3 = nullptr;
    QLineEdit *DBEdit4 = nullptr;
    QLineEdit *DBEdit5 = nullptr; // identity document, editable
    QCheckBox *DBCheckBox1 = nullptr;
    QLabel *Image1 = nullptr;
    QPushButton *Buttonyes = nullptr;
    QPushButton *Buttonno = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QTimer *Timer1 = nullptr;

    void start(CardAction action);
    void checkCard();
    void writeFlag(); // "确定(&Y)"
    void cancel(); // "取消"
    void query(); // "查询"

private:
    void showReader(const ReaderRecord *reader);
    void toIdle();

    CardLossService m_service;
    CardAction m_action = CardAction::Loss;
    CardCheck m_check;
    QString m_checked;
    QSqlQueryModel *m_query = nullptr;
    bool m_blink = false;
};

} // namespace lectora
