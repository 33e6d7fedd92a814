#pragma once

#include <QWidget>

namespace lectora {

// The start-up picture shown while the login runs.
class TForminitsg : public QWidget
{
    Q_OBJECT
public:
    explicit TForminitsg(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace lectora
