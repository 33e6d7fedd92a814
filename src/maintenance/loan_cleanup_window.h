#pragma once

#include "shell/feature_window.h"

#include <QSqlDatabase>

class QDateEdit;
class QPlainTextEdit;
class QToolButton;

namespace lectora {

struct AppState;

// "数据清理": deletes the returned loans up to a chosen date.
class LoanCleanupWindow : public FeatureWindow
{
    Q_OBJECT
public:
    LoanCleanupWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

    QToolButton *SpeedButtonqc = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QDateEdit *DateTimePicker1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;

    // "开始": asks, then deletes in one transaction and logs "清理成功！".
    void clean();

private:
    const AppState &m_state;
    QSqlDatabase m_db;
};

} // namespace lectora
