#pragma once

#include <QDialog>

class QLabel;
class QTimer;

namespace lectora {

// "请插入IC卡，按Esc取消操作！": a borderless prompt that looks for a card every three
// seconds and closes after each look (the caller shows it again until a card is ready);
// Esc cancels.
class IcCardWaitDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kInterval = 3000; // ms

    IcCardWaitDialog(int handle, int readerType, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QTimer *Timer1 = nullptr;

    bool ready() const { return m_ready; }
    bool cancelled() const { return m_cancelled; }
    // One look for a card (the timer's tick).
    void lookForCard();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int m_handle;
    int m_type;
    bool m_ready = false;
    bool m_cancelled = false;
};

} // namespace lectora
