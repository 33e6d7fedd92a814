#pragma once

#include "catalog/title_record_window.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QTableWidget;

namespace lectora {

// "回溯建库": the library's older holdings catalogued by several operators into the
// staging tables first, each finished record then transferred ("转库") with its copies
// into the catalogue; one cataloguer's work can be shown, his untransferred records
// alone, and the records counted per cataloguer.
class RetroConversionWindow : public TitleRecordWindow
{
    Q_OBJECT
public:
    RetroConversionWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

    QToolButton *SpeedButton3 = nullptr; // 过滤
    QToolButton *SpeedButton4 = nullptr; // 转库
    QToolButton *SpeedButton5 = nullptr; // 统计
    QComboBox *ComboBox2 = nullptr; // 编目人

    // The cataloguer box: a name shows that cataloguer's records.
    void ComboBox2Change(int index);
    // "过滤": down shows the chosen cataloguer's records not yet transferred, up all of his.
    void filterByCataloguer();
    void transfer(); // transfer
    void countPerCataloguer(); // count per cataloguer

protected:
    PagedTableModel::Source recordsSource() const override;
    CatalogueRecord addedRecord(const CatalogueRecord &previous, bool copyPrevious) const override;
    CatalogueRecord registerRecord(const QSqlRecord &registerRow) const override;
    CatalogueSearchResult runSearch(bool newBook, const QList<GridColumn> &columns) override;
    bool deleteRecord(const QString &key) override;
    CopiesDialogResult runCopies(
        const QString &key, RecordEditState state, const QString &contentFile) override;
    QList<QWidget *> contentControls() const override;

private:
    bool m_filtered = false; // a cataloguer was chosen
};

// "统计": staged records per cataloguer catalogued in a period.
class RetroConversionCountDialog : public QDialog
{
    Q_OBJECT
public:
    RetroConversionCountDialog(QSqlDatabase db, const QDate &workDate, QWidget *parent = nullptr);

    QDateEdit *DateTimePicker1 = nullptr;
    QDateEdit *DateTimePicker2 = nullptr;
    QTableWidget *DBGrid1 = nullptr; // 编目人, 工作量
    QPushButton *Button1 = nullptr; // 统计
    QPushButton *Button2 = nullptr; // 关闭

    void count();

private:
    QSqlDatabase m_db;
};

} // namespace lectora
