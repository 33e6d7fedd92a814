#pragma once

#include <QMainWindow>

class QMdiArea;
class QLabel;

namespace lectora {

struct AppState;

// The application's main window: an MDI frame with the operator's status line.
class TFormtsgmain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFormtsgmain(AppState &state, QWidget *parent = nullptr);

    QMdiArea *mdiArea() const { return m_mdi; }
    void refreshStatusBar();

private:
    AppState &m_state;
    QMdiArea *m_mdi = nullptr;
    QLabel *m_library = nullptr;
    QLabel *m_operator = nullptr;
    QLabel *m_date = nullptr;
};

// The working date as the status bar shows it: "2001 年 3 月 5 日".
QString statusDateText(const QDate &date);

} // namespace lectora
