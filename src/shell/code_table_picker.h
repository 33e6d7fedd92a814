#pragma once

#include <QDialog>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class QSqlQueryModel;
class QTableView;

namespace lectora {

// The two code-table pickers: a list of the entries (code and name) of one category of
// TSG_DMB. One returns the code of the chosen entry, the other its name; they differ in
// when a choice counts (see the event handlers).
class CodeTablePicker : public QDialog
{
    Q_OBJECT
public:
    enum class Returns { Code, Name };

    // The literal that marks "nothing chosen" in the hint protocol.
    static inline const QString kCancel = QStringLiteral("CANCEL");

    // Lists the entries of `category` (matched exactly) of the library `db`, the one the
    // window asking has open. `caption` is the label of the field being filled.
    CodeTablePicker(Returns returns, QSqlDatabase db, const QString &caption,
        const QString &category, QWidget *parent = nullptr);

    QString category() const { return m_category; }
    // The chosen text, or nothing when the operator chose nothing.
    std::optional<QString> choice() const { return m_hint; }
    // The same as the hint text of the old protocol: the text or "CANCEL".
    QString hint() const { return m_hint.value_or(kCancel); }

    QTableView *DBGrid1 = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *Button_ok = nullptr;
    QPushButton *Fm_choice_cancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString valueAt(int row) const;
    void afterScroll(int row);
    void cellClick(int row);
    void doubleClick(int row);
    void okClicked();
    void cancelClicked();
    void enterInGrid();

    Returns m_returns;
    QString m_category;
    QString m_current;
    std::optional<QString> m_hint;
    QSqlQueryModel *m_query = nullptr;
};

// Returns the code (DM) of the chosen entry.
class CodeTableCodePicker : public CodeTablePicker
{
    Q_OBJECT
public:
    CodeTableCodePicker(
        QSqlDatabase db, const QString &caption, const QString &category, QWidget *parent = nullptr)
        : CodeTablePicker(Returns::Code, std::move(db), caption, category, parent)
    {
        setObjectName(QStringLiteral("formtsgtszd_choice1"));
    }
};

// Returns the name (MC) of the chosen entry.
class CodeTableNamePicker : public CodeTablePicker
{
    Q_OBJECT
public:
    CodeTableNamePicker(
        QSqlDatabase db, const QString &caption, const QString &category, QWidget *parent = nullptr)
        : CodeTablePicker(Returns::Name, std::move(db), caption, category, parent)
    {
        setObjectName(QStringLiteral("formtsgtszd_choice"));
    }
};

// Shows the picker modally; nothing when the operator chose nothing. Callers store the
// text in their field and move the focus on. `db` is the library the calling window has open.
std::optional<QString> pickCode(
    QWidget *parent, QSqlDatabase db, const QString &caption, const QString &category);
std::optional<QString> pickName(
    QWidget *parent, QSqlDatabase db, const QString &caption, const QString &category);

} // namespace lectora
