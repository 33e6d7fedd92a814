#pragma once

#include <QWidget>

namespace lectora {

// The start-up picture shown while the program starts. It stays on top, so it steps aside
// as soon as any other window (the login, a start-up message) shows, which it would hide.
class SplashWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SplashWindow(QWidget *parent = nullptr);

    // Shows the picture and paints it at once, before the slow part of the start.
    void showAndPaint();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_painted = false;
};

} // namespace lectora
