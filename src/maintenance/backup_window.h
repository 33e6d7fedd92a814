#pragma once

#include "maintenance/backup_set.h"
#include "maintenance/table_files.h"
#include "shell/feature_window.h"

#include <memory>

#include <QSqlDatabase>

class QLabel;
class QLineEdit;
class QStandardItemModel;
class QStatusBar;
class QTableView;
class QToolButton;

namespace lectora {

struct AppState;
class WaitBox;
class WorkFolder;
namespace maintenance {
class BackupPlan;
}

// "数据备份": backs chosen library tables up into a set of compressed volumes, shows the
// manifest of a set and restores a set into the library.
class BackupWindow : public FeatureWindow
{
    Q_OBJECT
public:
    BackupWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);
    ~BackupWindow() override;

    QToolButton *SpeedButtonbf = nullptr;
    QToolButton *SpeedButtonaz = nullptr;
    QToolButton *SpeedButtonxx = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QTableView *DBGrid1 = nullptr;
    QLineEdit *Editczy = nullptr;
    QLineEdit *Editsj = nullptr;
    QLineEdit *Editgs = nullptr;
    QLineEdit *Editcd = nullptr;
    QLineEdit *Editys = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QList<QLabel *> StatusPanels;

    // The free space of a folder the window writes to (the target of a backup, the work
    // folder of a restore); tests stand in a small disk.
    void setFreeSpaceProbe(maintenance::FreeSpaceProbe probe) { m_freeBytes = std::move(probe); }

    void toggleChosen(int row);
    void backUp(); // "备份"
    void restore(); // "恢复"
    void showInformation(bool down); // "信息"
    bool ChooseBackupSet();

    bool informationMode() const { return m_informationMode; }
    int chosenCount() const;
    // Where a restore keeps the library as it was before.
    static QString safetyCopyFile(const QString &dataDir);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ListRow
    {
        QString WJDH;
        QString WJNAME;
        qint64 WJLEN = 0;
        bool XZBJ = false;
    };
    void showBackupList();
    void showRestoreList();
    void showListTotal();
    void fillModel(const QList<ListRow> &rows);
    void showChosenStatus();
    void clearInformation();
    void endInformationMode();
    QString checkFirstVolume(const QString &folder, maintenance::BackupManifest &manifest) const;
    QString nextRestoreVolume(int volume, const QString &folder);
    bool runBackup(std::unique_ptr<WaitBox> &wait, WorkFolder &work);
    QString gatherChosenTables(
        WaitBox *wait, const QString &workDir, QList<maintenance::TableFile> &files);
    void showManifest(const maintenance::BackupManifest &manifest);
    QString compressTables(maintenance::BackupPlan &plan, WaitBox *wait, const QString &workDir,
        const QString &stream);
    bool chooseBackupTarget(const maintenance::BackupPlan &plan, QString &folder, bool &network);
    void writeBackupVolumes(WaitBox *wait, const QString &folder,
        const QByteArray &compressedManifest, const QString &stream, qint64 compressedSize,
        bool network);
    bool runRestore(WaitBox *wait, const WorkFolder &work, QString &refusal);
    bool chooseFirstVolume(WaitBox *wait, maintenance::BackupManifest &manifest);
    QString soundTableFiles(const maintenance::BackupManifest &manifest, const QStringList &paths,
        QList<maintenance::TableFile> &files) const;
    QList<maintenance::TableFile> tablesToRestore(
        WaitBox *wait, const QList<maintenance::TableFile> &files);
    void loadTableFiles(
        WaitBox *wait, const WorkFolder &work, const QList<maintenance::TableFile> &chosen);

    const AppState &m_state;
    QSqlDatabase m_db;
    QList<ListRow> m_backupList;
    QList<ListRow> m_restoreList;
    QStandardItemModel *m_model = nullptr;
    bool m_informationMode = false;
    maintenance::BackupManifest m_set;
    QString m_setFolder;
    maintenance::FreeSpaceProbe m_freeBytes;
};

// A long path shortened for the wait box: up to its second "/", "...", and the name.
QString shortenedPath(const QString &path);

// The backup's temporary folder had no room for the chosen tables: the folder, the bytes
// needed and the bytes free.
inline const QString kMsgTempFolderFull
    = QStringLiteral("临时文件夹\"%1\"的空间不足，无法收集要备份的数据：约需 %2 字节，"
                     "只有 %3 字节可用。请在该文件夹所在的磁盘上腾出空间后重新备份。");

// A restore refused before the library is touched, after "恢复数据失败！": the work
// folder has no room for the set's files (the folder, the bytes the set declares, the
// bytes free).
inline const QString kMsgRestoreNoRoom
    = QStringLiteral("临时文件夹\"%1\"的空间不足，无法展开备份数据：需要 %2 字节，"
                     "只有 %3 字节可用。请在该文件夹所在的磁盘上腾出空间后重新恢复。");
// A file of the set is not its table's (another table, not the table's columns, damaged):
// the file name and its description.
inline const QString kMsgNotTableFile = QStringLiteral(
    "备份中的文件\"%1\"（%2）不是该数据表完好的数据，备份已损坏，图书馆数据未作改动。");

// The restore's one question before it replaces tables: the library file, then the
// tables ("读者档案库（TSG_READER）、...").
inline const QString kMsgReplaceTables = QStringLiteral(
    "备份中的下列数据表将覆盖图书馆文件\"%1\"中的同名数据表：\n%2\n\n覆盖这些数据表吗?");

} // namespace lectora
