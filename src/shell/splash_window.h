#pragma once

#include <QWidget>

namespace lectora {

// The start-up picture shown while the program starts. It stays on top, so it steps aside
// as soon as any other window (the login, a start-up message) shows, which it would hide.
class TForminitsg : public QWidget
{
    Q_OBJECT
public:
    explicit TForminitsg(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace lectora
