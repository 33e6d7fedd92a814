#pragma once

#include "article_index.h"

#include "shell/feature_window.h"
#include "shell/keyed_list_model.h"

#include <QDialog>
#include <QSqlDatabase>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSqlQueryModel;
class QTabWidget;
class QTableView;
class QToolButton;

namespace lectora {
struct AppState;
class RecordNavigator;
}

namespace lectora::periodicals {

// "查询" of the article search: subject words, article title, periodical title and call
// number; "确认" makes them the condition, "放弃" keeps the last confirmed one.
class ArticleSearchConditionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ArticleSearchConditionsDialog(QWidget *parent = nullptr);

    // The condition of the last confirmed search (empty at start).
    static TitleSearchCondition condition();

    ArticleSearchTexts texts() const;
    void confirm();

    QLineEdit *EditWZZTC = nullptr; // 主题词
    QLineEdit *EditWZPM = nullptr; // 篇名
    QLineEdit *EditTITLE = nullptr; // 刊名
    QLineEdit *EditSKH = nullptr; // 索刊号
    QRadioButton *RadioExact = nullptr;
    QRadioButton *RadioContaining = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;
};

// "期刊论文主题标引检索": finds indexed articles by subject words and prints them.
class ArticleSearchWindow : public FeatureWindow
{
    Q_OBJECT
public:
    ArticleSearchWindow(QSqlDatabase db, const AppState &state, QWidget *parent = nullptr);
    ~ArticleSearchWindow() override;

    QSqlQueryModel *result() const { return m_result; }

    void search(); // 查询
    void combinedSearch(); // 组合查询
    void print(); // 打印

    QToolButton *SpeedButtoncx = nullptr;
    QToolButton *SpeedButtonzhcx = nullptr;
    QToolButton *SpeedButtonPrint = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QTableView *DBGrid1 = nullptr;
    RecordNavigator *DBNavigator1 = nullptr;
    QLabel *StatusBar1[4] = {};

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showResult(int countPanel);
    void currentChanged();

    QSqlDatabase m_db;
    const AppState &m_state;
    KeyedListModel *m_result; // holds only the rows drawn
    QList<std::pair<QString, QWidget *>> m_boxes;
    bool m_open = false;
};

} // namespace lectora::periodicals
