#pragma once

#include "catalog/call_numbers.h"
#include "catalog/cataloguing.h"
#include "shell/feature_window.h"
#include "shell/grid_columns.h"

#include <QSqlDatabase>
#include <QStringList>

#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QSqlQueryModel;
class QStatusBar;
class QTabWidget;
class QTableView;
class QToolButton;

namespace lectora {

class CatalogueEditPanel;
class Clock;
class RecordNavigator;
struct AppState;

// "图书编目": the catalogue records of the book titles, one per title, with their copies,
// class, shelf and call numbers; titles are typed, copied from the previous record, taken
// from the new-book register, copied from a duplicate or read from a CNMARC file.
class TFormtsgtsbm : public FeatureWindow
{
    Q_OBJECT
public:
    TFormtsgtsbm(
        const AppState &state, QSqlDatabase db, const Clock &clock, QWidget *parent = nullptr);

    // Tool bar.
    QToolButton *SpeedButtonxz = nullptr; // 选择新书
    QToolButton *SpeedButtoncc = nullptr; // 查重
    QToolButton *SpeedButtonadd = nullptr;
    QToolButton *SpeedButtonedit = nullptr;
    QToolButton *SpeedButtondelet = nullptr;
    QToolButton *SpeedButtonbmcx = nullptr; // 查询
    QToolButton *SpeedButtonLocate = nullptr;
    QToolButton *SpeedButton2 = nullptr; // 检测
    QToolButton *SpeedButtonPrint = nullptr;
    QToolButton *SpeedButtonmarc = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    // Pages and bottom panel.
    QTabWidget *PageControl1 = nullptr;
    CatalogueEditPanel *Panel3 = nullptr;
    QTableView *DBGrid1 = nullptr;
    QScrollArea *ScrollBoxMarc = nullptr;
    QCheckBox *CheckBox1 = nullptr; // 复制前条记录
    RecordNavigator *DBNavigator1 = nullptr;
    QPushButton *ButtonTXM = nullptr; // 条  码
    QPushButton *Buttonyes = nullptr; // 确定(&Y)
    QPushButton *Buttonno = nullptr; // 取消
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel2 = nullptr; // the import's progress
    QMenu *PopupMenus = nullptr;
    QAction *NExport = nullptr; // 将CMARC格式导入数据库
    QAction *NImport = nullptr; // 将现有数据格式导出成CMARC格式

    // The catalogue in key order, and the result of the searches and the query builder.
    QSqlQueryModel *Tabletsgc = nullptr;
    QSqlQueryModel *Querytsgc = nullptr;

    bool isEditing() const { return m_editing; }
    // The key of the current title ("" with an empty catalogue).
    QString currentKey() const;
    // Moves to the title with `key`; false when there is none.
    bool moveToKey(const QString &key);
    bool registerMark() const { return m_registerMark; }

    // Commands.
    void SpeedButtonxzClick(); // take a title from the new-book register
    void SpeedButtonccClick(); // duplicate check
    void SpeedButtonaddClick();
    void SpeedButtoneditClick();
    void SpeedButtondeletClick();
    void SpeedButtonbmcxClick(); // query builder
    void SpeedButtonLocateClick();
    void SpeedButton2Click(); // accession-number check
    void SpeedButtonPrintClick();
    void ButtonTXMClick(); // copies
    bool ButtonyesClick(); // save; false while the edit stays open
    void ButtonnoClick(); // cancel
    void NExportClick(); // CNMARC import
    void NImportClick(); // CNMARC export
    void showShelfNumberBrowse();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildToolBar();
    void buildPages();
    void buildBottom();
    void buildPopupMenu();
    void setupGridColumns();
    void reload(const QString &key = {});
    void currentChanged();
    void UpdateContentButtons();
    void EnterEditState();
    void LeaveEditState();
    void startEdit(const CatalogueRecord &record, bool isNew);
    void takeSearchResult(bool newBook);
    void focusField(const QString &field);
    void fieldEntered(const QString &field);
    void fieldLeft(const QString &field);
    CatalogueRecord currentRecord() const;
    void popupAt(const QPoint &globalPos, bool marcOnly);

    const AppState &m_state;
    QSqlDatabase m_db;
    const Clock &m_clock;
    QStringList m_marcTags;
    QStringList m_marcSubfields;
    QList<GridColumn> m_columns; // the catalogue grid's design columns
    bool m_editing = false;
    bool m_isNew = false;
    bool m_registerMark = false;
    std::optional<ShelfRegistration> m_before; // what a stored title held when its edit began
    QString m_rememberedKey; // the numbering key when the field concerned was entered
    QList<QToolButton *> m_editLocked; // the tool buttons an edit disables
};

} // namespace lectora
