#pragma once

#include "query_builder.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSqlQueryModel;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QToolButton;

namespace lectora {

// "数据查询": builds a search over one table from the field dictionary and runs it in the
// caller's query model.
class TFormtsgquery : public QDialog
{
    Q_OBJECT
public:
    // `target` is the caller's model: filled and open after a good search, cleared when
    // the operator cancels.
    TFormtsgquery(const QueryRequest &request, QSqlQueryModel *target, QWidget *parent = nullptr);

    QTabWidget *PageControl1 = nullptr;
    QComboBox *dbcomboboxzd = nullptr; // fields
    QComboBox *dbcomboboxgx = nullptr; // relations
    QStackedWidget *nottime = nullptr; // value pages "str", "time", "int"
    QLineEdit *editstr = nullptr;
    QLineEdit *edittime = nullptr;
    QLineEdit *editint = nullptr;
    QToolButton *SpeedButtonbq = nullptr; // 并且
    QToolButton *SpeedButtonhz = nullptr; // 或者
    QPushButton *Buttonzj = nullptr; // 增加
    QPushButton *Buttonsc = nullptr; // 删除
    QListWidget *ListBoxzz = nullptr;
    QTableView *DBGridcxjg = nullptr;
    QPushButton *Button1 = nullptr; // 确定
    QPushButton *Button2 = nullptr; // 取消

    const QList<QueryField> &fields() const { return m_fields; }
    const QueryConditionList &conditions() const { return m_conditions; }
    // The statement of the last good search.
    std::optional<BuiltStatement> statement() const { return m_statement; }
    bool isOpen() const { return m_statement.has_value(); }

    void addCondition();
    void removeCondition();
    // Runs the search into the caller's model (the move to the result page).
    bool search();

    void done(int result) override;

private:
    void pickField(int index);
    void pickRelation(int index);
    ValuePage currentPage() const;
    void padCardNumber();

    QueryRequest m_request;
    QSqlQueryModel *m_target;
    QList<QueryField> m_fields;
    QueryConditionList m_conditions;
    std::optional<BuiltStatement> m_statement;
    bool m_picked = false;
};

// The typed call: shows the builder modally. Returns the statement of the search the
// caller's model holds, or nothing when the operator cancelled or never searched (the
// model is then cleared).
std::optional<BuiltStatement> runQueryBuilder(
    QWidget *parent, const QueryRequest &request, QSqlQueryModel *target);

} // namespace lectora
