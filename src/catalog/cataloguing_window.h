#pragma once

#include "catalog/call_numbers.h"
#include "catalog/title_record_window.h"

#include <QStringList>

#include <optional>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;

namespace lectora {

class Clock;

// "图书编目": the catalogue records of the book titles, one per title, with their copies,
// class, shelf and call numbers; titles are typed, copied from the previous record, taken
// from the new-book register, copied from a duplicate or read from a CNMARC file.
class CataloguingWindow : public TitleRecordWindow
{
    Q_OBJECT
public:
    CataloguingWindow(
        const AppState &state, QSqlDatabase db, const Clock &clock, QWidget *parent = nullptr);

    // Tool buttons of this window only.
    QToolButton *SpeedButtonbmcx = nullptr; // 查询
    QToolButton *SpeedButtonLocate = nullptr;
    QToolButton *SpeedButtonmarc = nullptr;
    QScrollArea *ScrollBoxMarc = nullptr;
    QLabel *StatusPanel2 = nullptr; // the import's progress
    QMenu *PopupMenus = nullptr;
    QAction *NExport = nullptr; // 将CMARC格式导入数据库
    QAction *NImport = nullptr; // 将现有数据格式导出成CMARC格式

    void query(); // query builder
    void locate();
    void importMarc(); // CNMARC import
    void exportMarc(); // CNMARC export
    void showShelfNumberBrowse();

protected:
    PagedTableModel::Source recordsSource() const override;
    CatalogueRecord addedRecord(const CatalogueRecord &previous, bool copyPrevious) const override;
    CatalogueRecord registerRecord(const QSqlRecord &registerRow) const override;
    CatalogueSearchResult runSearch(bool newBook, const QList<GridColumn> &columns) override;
    bool deleteRecord(const QString &key) override;
    CopiesDialogResult runCopies(
        const QString &key, RecordEditState state, const QString &contentFile) override;
    QList<QWidget *> contentControls() const override;
    void recordShown(const CatalogueRecord &record) override;
    void editStarting() override;
    void editFieldEntered(const QString &field) override;
    void editFieldLeft(const QString &field) override;

private:
    void buildPopupMenu();
    void popupAt(const QPoint &globalPos, bool marcOnly);

    const Clock &m_clock;
    QStringList m_marcTags;
    QStringList m_marcSubfields;
    QString m_rememberedKey; // the numbering key when the field concerned was entered
};

} // namespace lectora
