#pragma once

#include "volume_write_off.h"

#include "shell/feature_window.h"
#include "shell/query_builder_dialog.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSqlQueryModel;
class QTabBar;
class QTabWidget;
class QTableView;
class QToolButton;

namespace lectora {
struct AppState;
class RecordNavigator;
}

namespace lectora::periodicals {

// "数据查询" of the volume write-off: conditions on catalogued title fields, the title's
// volumes of the window's tab joined.
class VolumeWriteOffQueryDialog : public QueryBuilderDialog
{
    Q_OBJECT
public:
    VolumeWriteOffQueryDialog(const AppState &state, QSqlDatabase db, VolumeTab tab,
        QSqlQueryModel *target, QWidget *parent);

protected:
    BuiltStatement buildStatement(const QStringList &allowedFields) override;

private:
    VolumeTab m_tab;
};

// "期刊注销": writes bound volumes of catalogued periodicals off and restores them, one at
// a time or in a batch.
class VolumeWriteOffWindow : public FeatureWindow
{
    Q_OBJECT
public:
    VolumeWriteOffWindow(QSqlDatabase db, const AppState &state, QWidget *parent = nullptr);
    ~VolumeWriteOffWindow() override;

    VolumeTab tab() const;
    void setTab(VolumeTab tab);
    QSqlQueryModel *list() const { return m_list; }

    void query();
    void writeOffCurrent();
    void confirmWriteoff(); // "确定(&Y)"
    void cancelWriteoff(); // "取消"
    void writeOffBatch();
    void restoreCurrent();
    void restoreBatch();

    QToolButton *SpeedButtoncx = nullptr;
    QToolButton *SpeedButtonzx = nullptr;
    QToolButton *SpeedButtonhf = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QMenu *PopupMenuzx = nullptr;
    QMenu *PopupMenuRv = nullptr;
    QTabBar *TabControl1 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QTableView *DBGrid1 = nullptr;
    RecordNavigator *DBNavigator1 = nullptr;
    QLineEdit *DBEditZXNO = nullptr;
    QLineEdit *DBEditZXDATE = nullptr;
    QLineEdit *DBEditZXREASON = nullptr;
    QPushButton *Buttonyes = nullptr;
    QPushButton *Buttonno = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildTools();
    void buildPages();
    void wireCommands();
    void reread();
    void showCurrent();
    void setWriting(bool writing);
    void tabChanged();
    void pageChanged();
    std::optional<VolumeKey> currentVolume() const;
    QList<VolumeKey> selectedVolumes() const;
    QList<VolumeKey> allVolumes() const;

    QSqlDatabase m_db;
    const AppState &m_state;
    QSqlQueryModel *m_list;
    QList<QLineEdit *> m_shown; // read-only fields of the current volume, by list field
    bool m_writing = false;
};

} // namespace lectora::periodicals
