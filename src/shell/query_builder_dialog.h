#pragma once

#include "query_builder.h"
#include "shell/grid_columns.h"

#include <QDialog>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlRecord>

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

struct AppState;

class EnterMovesFocus;

// The small ways in which the variants of the condition dialog look different.
struct QueryDialogLook
{
    QString objectName;
    QString cancelCaption = QStringLiteral("取消");
    QString pubDir; // where the wait box finds its animation
    bool okFromStart = false; // "确定" usable before the first change of page
    bool centredTitles = true; // result grid column titles
    bool doubleClickAccepts = true; // a double click in the result grid closes
    bool pickOnActivation = false; // a field counts as picked only when the operator picks it
};

// "数据查询": builds a search over one table from the field dictionary and runs it in the
// caller's query model. Variants with their own statement, value pages or way of
// counting field picks derive from it and override the protected hooks.
class QueryBuilderDialog : public QDialog
{
    Q_OBJECT
public:
    // `target` is the caller's model: filled and open after a good search, cleared when
    // the operator cancels.
    // `state`: the run's, for the wait box's animation and the card number length; `db`:
    // the library the calling window has open, searched and described by its dictionary.
    QueryBuilderDialog(const AppState &state, QSqlDatabase db, const QueryRequest &request,
        QSqlQueryModel *target, QWidget *parent = nullptr);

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
    // The result row the operator picked: the current row of "查询结果" when the dialog
    // closed (the first row when none was picked); an empty record when the search was
    // cancelled or found nothing.
    QSqlRecord pickedRecord() const;

    void addCondition();
    void removeCondition();
    // Runs the search into the caller's model (the move to the result page).
    bool search();
    // "确定": closes with the caller's model as it is; before any search (a dialog whose
    // 确定 is enabled from the start) it searches first, so the list holds what the
    // conditions select, every row when there is none. A failed search keeps it open.
    void confirm();

    void done(int result) override;

protected:
    // A value as typed on the shown value page.
    struct TypedValue
    {
        ValuePage page = ValuePage::Str;
        QString text;
    };

    // The fields are offered by the derived constructor through offerFields().
    QueryBuilderDialog(const QueryDialogLook &look, const QueryRequest &request,
        QSqlQueryModel *target, QSqlDatabase db, QWidget *parent);

    // Replaces the offered fields and the field list; nothing is picked afterwards.
    void offerFields(const QList<QueryField> &fields);
    // Shows the value page of `field`'s type, the text edit holding at most its length.
    void showValuePageOf(const QueryField &field);

    // The operator picked offered field `index`.
    virtual void pickField(int index);
    virtual TypedValue typedValue() const;
    // A condition on offered field `index` went into the list.
    virtual void conditionAdded(int /*index*/) { }
    // The statement of the search; `allowedFields` are the offered fields.
    virtual BuiltStatement buildStatement(const QStringList &allowedFields);
    // The keys a keyed list reads the rows of that statement by: the one table's rowid.
    virtual QStringList rowKeys() const { return { QStringLiteral("rowid") }; }
    virtual void showResultColumns();
    // Writes the field use counts back on closing.
    virtual void storeUseCounts();

    QueryRequest m_request;
    QSqlQueryModel *m_target;
    QSqlDatabase m_db;
    QList<QueryField> m_fields;
    EnterMovesFocus *m_enterMoves = nullptr;

private:
    void buildControls(const QueryDialogLook &look);
    void buildConditionsPage(QWidget *conditionsPage);
    void wireCommands(const QueryDialogLook &look);
    void pickRelation(int index);
    void padCardNumber();
    void showConditionLines(int current);
    void keepGridsBehind();

    QString m_pubDir;
    int m_cardNoLength = 0; // typed card numbers are padded to it
    QueryConditionList m_conditions;
    std::optional<BuiltStatement> m_statement;
    bool m_searched = false;
    bool m_picked = false;
    struct GridBehind
    {
        QPointer<QTableView> grid;
        QList<GridColumn> columns;
    };
    QList<GridBehind> m_behind; // the caller's grids over the target, with their columns
    bool m_behindKnown = false;
};

// The typed call: shows the builder modally. Returns the statement of the search the
// caller's model holds, or nothing when the operator cancelled or never searched (the
// model is then cleared).
std::optional<BuiltStatement> runQueryBuilder(QWidget *parent, const AppState &state,
    QSqlDatabase db, const QueryRequest &request, QSqlQueryModel *target);
// The same for a window that goes to the row the operator picked: that row's record, or
// an empty record when the operator cancelled or nothing was found.
QSqlRecord pickQueryRow(QWidget *parent, const AppState &state, QSqlDatabase db,
    const QueryRequest &request, QSqlQueryModel *target);

} // namespace lectora
