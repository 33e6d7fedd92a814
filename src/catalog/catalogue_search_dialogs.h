#pragma once

#include "catalog/cataloguing.h"
#include "shell/grid_columns.h"

#include <QDialog>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>

#include <optional>

class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;

namespace lectora {

// What a search dialog leaves its window: whether the search result stays open (a search
// was run and the dialog was not cancelled), the row that was current in it, and the four
// typed texts.
struct CatalogueSearchResult
{
    bool open = false;
    std::optional<QSqlRecord> current;
    CatalogueSearch typed;

    // Nothing was found: the window starts a new title from the typed texts.
    bool foundNothing() const;
};

// The common body of the duplicate check and the new-book pick: four search boxes, a
// search and a clear button, the result grid and OK / Cancel. The result is the caller's
// query model, shown in the grid.
class CatalogueSearchDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Kind { DuplicateCheck, NewBook };

    // `columns` are the caller's grid columns the result grid shows.
    CatalogueSearchDialog(Kind kind, QSqlDatabase db, QSqlQueryModel *target,
        const QList<GridColumn> &columns, QWidget *parent = nullptr);

    CatalogueSearch typed() const;
    CatalogueSearchResult result() const;

    QLineEdit *Edit1 = nullptr; // 正题名
    QLineEdit *Edit2 = nullptr; // 责任者
    QLineEdit *Edit3 = nullptr; // ISBN
    QLineEdit *Edit4 = nullptr; // 丛编名
    QPushButton *Button3 = nullptr; // search
    QPushButton *Button4 = nullptr; // clear
    QTableView *DBGrid1 = nullptr;
    QPushButton *Button2 = nullptr; // OK
    QPushButton *Button1 = nullptr; // Cancel

    void search();
    void clearBoxes();
    void cancel();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Kind m_kind;
    QSqlDatabase m_db;
    QSqlQueryModel *m_target;
    QList<GridColumn> m_columns;
    bool m_open = false;
};

// "查重": titles of the catalogue like the one about to be catalogued.
class CatalogueDuplicateCheckDialog : public CatalogueSearchDialog
{
    Q_OBJECT
public:
    CatalogueDuplicateCheckDialog(QSqlDatabase db, QSqlQueryModel *target,
        const QList<GridColumn> &columns, QWidget *parent = nullptr);
};

// "选择新书": delivered books of the new-book register not yet catalogued.
class CatalogueNewBookPickerDialog : public CatalogueSearchDialog
{
    Q_OBJECT
public:
    CatalogueNewBookPickerDialog(QSqlDatabase db, QSqlQueryModel *target,
        const QList<GridColumn> &columns, QWidget *parent = nullptr);
};

// The twins of the retrospective conversion: the same searches, their results in that
// window's result model.
class RetroDuplicateCheckDialog : public CatalogueDuplicateCheckDialog
{
    Q_OBJECT
public:
    RetroDuplicateCheckDialog(QSqlDatabase db, QSqlQueryModel *target,
        const QList<GridColumn> &columns, QWidget *parent = nullptr);
};

class RetroNewBookPickerDialog : public CatalogueNewBookPickerDialog
{
    Q_OBJECT
public:
    RetroNewBookPickerDialog(QSqlDatabase db, QSqlQueryModel *target,
        const QList<GridColumn> &columns, QWidget *parent = nullptr);
};

} // namespace lectora
