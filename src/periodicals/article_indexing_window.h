/*
 * Declares the article indexing window: an EditWindowFrame holding the grid, the edit page and the
 * BrowseEditController, plus pointers to the boxes the window builds, which stay null until
 * buildTools and buildFields have run. controller() hands out the frame's controller, the object
 * every command reads and changes. The public commands are tied to buttons in wireCommands.
 * m_state is held by reference, so the AppState must outlive the window.
 */
#pragma once

#include "shell/edit_window_frame.h"
#include "shell/feature_window.h"

class QLineEdit;
class QPlainTextEdit;
class QSqlQueryModel;
class QToolButton;

namespace lectora::periodicals {

// "期刊论文主题标引": articles of catalogued periodicals with their subject words, one row
// of the article index per article.
class ArticleIndexingWindow : public FeatureWindow
{
    Q_OBJECT
public:
    ArticleIndexingWindow(QSqlDatabase db, const AppState &state, QWidget *parent = nullptr);
    ~ArticleIndexingWindow() override;

    BrowseEditController *controller() const { return frame.controller; }

    EditWindowFrame frame;
    QToolButton *SpeedButtonxz = nullptr; // 选择期刊
    QLineEdit *DBEditTITLE = nullptr;
    QLineEdit *DBEditZRZ = nullptr;
    QLineEdit *DBEditSKH = nullptr;
    QLineEdit *DBEditBJB = nullptr;
    QLineEdit *DBEditDGYEAR = nullptr;
    QLineEdit *DBEditQKNO = nullptr;
    QLineEdit *DBEditPAGENO = nullptr;
    QPlainTextEdit *DBMemoWZPM = nullptr;
    QPlainTextEdit *DBMemoWZZTC = nullptr;
    QPlainTextEdit *DBMemoWZLR = nullptr;

    void pickPeriodical(); // 选择期刊
    void addArticle(); // 增加
    void queryArticles(); // 查询
    void printList(); // 打印

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildTools();
    void buildFields();
    void wireCommands();
    void startArticle(const QVariantMap &values);
    void updateCommands();

    QSqlDatabase m_db;
    const AppState &m_state;
};

} // namespace lectora::periodicals
