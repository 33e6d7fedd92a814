#include "maintenance/backup_window.h"

#include "maintenance/backup_plan.h"
#include "maintenance/data_reorganisation_window.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/dictionary.h"
#include "platform/interaction.h"
#include "platform/own_connection.h"
#include "platform/table_schema.h"
#include "shell/app_state.h"
#include "shell/file_routines.h"
#include "shell/guarded_action.h"
#include "shell/read_only_grid.h"
#include "shell/record_navigator.h"
#include "shell/tool_panel.h"
#include "shell/wait_box.h"
#include "shell/work_folder.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>

#include <sqlite3.h>

namespace lectora {

using namespace maintenance;

namespace {
constexpr int kBackupHelpContext = 95009;
const QString kFilter = QStringLiteral("系统备份文件 (TRBACK1.TSB)");
const QColor kChosenColour(128, 255, 255);
const QString kBackupFailed = QStringLiteral("备份失败！");
const QString kRestoreFailed = QStringLiteral("恢复数据失败！");

// The task's work folder must have been made; one that could not be is told with the
// folder it was to be made in.
void checkWorkFolder(const WorkFolder &work, const QString &tempDir)
{
    if (work.path().isEmpty())
        throw OperatorError(QStringLiteral("不能在临时文件夹\"%1\"中建立工作文件夹。")
                                .arg(QDir::toNativeSeparators(tempDir))
            + (work.failure().isEmpty() ? QString() : QLatin1Char('\n') + work.failure()));
}

QLineEdit *infoBox(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    return edit;
}

void setWaitText(WaitBox *wait, const QString &text)
{
    if (!wait)
        return;
    wait->setMessage(text);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
} // namespace

QString shortenedPath(const QString &path)
{
    if (path.size() < 28)
        return path;
    const int first = path.indexOf(QLatin1Char('/'));
    const int second = first < 0 ? -1 : path.indexOf(QLatin1Char('/'), first + 1);
    if (second < 0)
        return path;
    return path.left(second + 1) + QStringLiteral(".../") + QFileInfo(path).fileName();
}

BackupWindow::BackupWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgxtbf"), QStringLiteral("数据备份"), parent)
    , m_state(state)
    , m_db(std::move(db))
    , m_freeBytes(diskFreeProbe())
{
    setHelpContext(kBackupHelpContext);
    ToolPanel *tools = toolPanel();
    SpeedButtonbf = tools->addCommand(
        QStringLiteral("备份"), QStringLiteral("SpeedButtonbf"), this, [this] { backUp(); },
        QIcon::fromTheme(QStringLiteral("document-save")));
    SpeedButtonbf->setToolTip(QStringLiteral("按空格键或双击鼠标左键选择文件备份"));
    SpeedButtonaz = tools->addCommand(
        QStringLiteral("恢复"), QStringLiteral("SpeedButtonaz"), this, [this] { restore(); },
        QIcon::fromTheme(QStringLiteral("document-revert")));
    SpeedButtonxx = tools->addCommand(QStringLiteral("信息"), QStringLiteral("SpeedButtonxx"), this,
        &BackupWindow::showInformation, QIcon::fromTheme(QStringLiteral("dialog-information")));
    SpeedButtonxx->setCheckable(true);
    const HelpAndClose helpAndClose = addHelpAndCloseCommands();
    SpeedButtonHelp = helpAndClose.help;
    SpeedButtonClose = helpAndClose.close;
    // The window has no field: its commands are reached by Tab like its list.
    tools->letTabReachButtons();

    DBGrid1 = readOnlyGrid(this);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->installEventFilter(this);
    m_model = new QStandardItemModel(0, 2, this);
    m_model->setHorizontalHeaderLabels({ QStringLiteral("文件名"), QStringLiteral("长度") });
    DBGrid1->setModel(m_model);
    DBGrid1->setColumnWidth(0, 220);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    auto *info = new QWidget(this);
    auto *form = new QFormLayout(info);
    Editczy = infoBox(info, QStringLiteral("Editczy"));
    Editsj = infoBox(info, QStringLiteral("Editsj"));
    Editgs = infoBox(info, QStringLiteral("Editgs"));
    Editcd = infoBox(info, QStringLiteral("Editcd"));
    Editys = infoBox(info, QStringLiteral("Editys"));
    form->addRow(QStringLiteral("操作人员:"), Editczy);
    form->addRow(QStringLiteral("备份时间:"), Editsj);
    form->addRow(QStringLiteral("文件个数:"), Editgs);
    form->addRow(QStringLiteral("文件总长度:"), Editcd);
    form->addRow(QStringLiteral("压缩后文件长度:"), Editys);
    for (QLineEdit *edit : { Editgs, Editcd, Editys })
        edit->setAlignment(Qt::AlignRight);
    auto *row = new QHBoxLayout;
    row->addWidget(DBGrid1, 3);
    row->addWidget(info, 2, Qt::AlignTop);
    body()->addLayout(row, 1);
    const lectora::StatusPanels panels = makeStatusPanels(this, 3);
    StatusBar1 = panels.bar;
    StatusPanels = panels.panels;
    layout()->addWidget(StatusBar1);

    onAction(DBGrid1, &QTableView::doubleClicked, this,
        [this](const QModelIndex &index) { toggleChosen(index.row()); });

    // The length of each table's file in a backup, as the set's information shows it: one
    // statement reads the pages of all the tables (behind the wait box on a large library).
    const QList<BackupTable> tables = backupTables(m_db);
    QStringList names;
    for (const BackupTable &t : tables)
        names << t.table;
    // Measured on a connection of its own: the engine sums a large table in one step.
    QHash<QString, qint64> lengths;
    runOnOwnConnection(m_db, QStringLiteral("正在读取数据表,请稍候..."),
        [&](QSqlDatabase own) { lengths = tableFileLengths(own, names); });
    for (const BackupTable &t : tables)
        m_backupList << ListRow { t.table, t.description, lengths.value(t.table), false };
    showListTotal();
    StatusPanels.at(1)->setText(QStringLiteral("按空格键或双击鼠标左键选择文件"));
    showBackupList();
    tools->LayoutToolPanel(false);
    resize(720, 460);
}

BackupWindow::~BackupWindow() = default;

QString BackupWindow::safetyCopyFile(const QString &dataDir)
{
    return dataDir + QStringLiteral("tsg.sqlite.before-restore");
}

void BackupWindow::showListTotal()
{
    qint64 sum = 0;
    for (const ListRow &r : m_backupList)
        sum += r.WJLEN;
    StatusPanels.at(0)->setText(
        QStringLiteral("共 %1 个文件  %2 字节").arg(m_backupList.size()).arg(byteCount(sum)));
}

void BackupWindow::fillModel(const QList<ListRow> &rows)
{
    m_model->removeRows(0, m_model->rowCount());
    for (const ListRow &r : rows) {
        auto *name = new QStandardItem(r.WJNAME);
        auto *length = new QStandardItem(byteCount(r.WJLEN));
        length->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (r.XZBJ) {
            name->setBackground(kChosenColour);
            length->setBackground(kChosenColour);
        }
        m_model->appendRow({ name, length });
    }
}

void BackupWindow::showBackupList()
{
    const int current = DBGrid1->currentIndex().row();
    fillModel(m_backupList);
    DBGrid1->setCurrentIndex(m_model->index(std::max(current, 0), 0));
}

void BackupWindow::showRestoreList()
{
    fillModel(m_restoreList);
    DBGrid1->setCurrentIndex(m_model->index(0, 0));
}

int BackupWindow::chosenCount() const
{
    int count = 0;
    for (const ListRow &r : m_backupList)
        count += r.XZBJ ? 1 : 0;
    return count;
}

void BackupWindow::showChosenStatus()
{
    qint64 sum = 0;
    for (const ListRow &r : m_backupList)
        sum += r.XZBJ ? r.WJLEN : 0;
    StatusPanels.at(1)->setText(
        QStringLiteral("选中 %1 个文件  %2 字节").arg(chosenCount()).arg(byteCount(sum)));
}

void BackupWindow::toggleChosen(int row)
{
    if (m_informationMode || row < 0 || row >= m_backupList.size())
        return;
    m_backupList[row].XZBJ = !m_backupList[row].XZBJ;
    const QColor colour = m_backupList[row].XZBJ ? kChosenColour : QColor();
    for (int column = 0; column < 2; ++column)
        m_model->item(row, column)->setBackground(colour.isValid() ? QBrush(colour) : QBrush());
    showChosenStatus();
}

bool BackupWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space && !m_informationMode) {
        const int row = DBGrid1->currentIndex().row();
        toggleChosen(row);
        if (row + 1 < m_model->rowCount())
            DBGrid1->setCurrentIndex(m_model->index(row + 1, 0));
        return true;
    }
    return FeatureWindow::eventFilter(watched, event);
}

void BackupWindow::clearInformation()
{
    for (QLineEdit *edit : { Editczy, Editsj, Editgs, Editcd, Editys })
        edit->clear();
}

void BackupWindow::backUp()
{
    if (m_informationMode) {
        showMessage(this, QStringLiteral("显示信息状态，不能备份！"), MessageIcon::Error);
        return;
    }
    if (chosenCount() == 0) {
        showMessage(this, QStringLiteral("未选择文件，按空格键或双击鼠标左键选择要备份文件"),
            MessageIcon::Error);
        return;
    }
    // One box for a failure: a failure that is thrown is told with "备份失败！" first and
    // its reason under it; a backup the operator gave up gets the words alone.
    bool ok = false;
    const bool ran = runAction(this, [&] {
        withLeadOnFailure(kBackupFailed, [&] {
            // Both go before any message, also when a failure ends the backup: the work
            // folder first, then the wait box.
            std::unique_ptr<WaitBox> wait
                = ShowWaitBox({}, QStringLiteral("正在收集数据，请稍侯...."), m_state.PubDir);
            WorkFolder work(m_state.TempDir, WorkTask::Backup);
            checkWorkFolder(work, m_state.TempDir);
            ok = runBackup(wait, work);
        });
    });
    if (ran && !ok)
        showMessage(this, kBackupFailed, MessageIcon::Error);
    for (ListRow &r : m_backupList)
        r.XZBJ = false;
    showListTotal();
    showBackupList();
    StatusPanels.at(1)->clear();
    clearInformation();
}

// True on success, or when it ended with its own message; false for "备份失败！" when the
// operator gave up. A failure throws.
bool BackupWindow::runBackup(std::unique_ptr<WaitBox> &wait, WorkFolder &work)
{
    const QString workDir = work.path();
    // The box goes before a refusal is shown: it stays on top and would cover it.
    const auto refuse = [&wait, this](const QString &refusal) {
        wait.reset();
        showMessage(this, refusal, MessageIcon::Error);
        return true;
    };
    QList<TableFile> files;
    if (const QString refusal = gatherChosenTables(wait.get(), workDir, files); !refusal.isEmpty())
        return refuse(refusal);
    if (files.isEmpty())
        return refuse(QStringLiteral("没有可备份的文件！"));

    BackupPlan plan(files, m_state);
    const BackupManifest &manifest = plan.manifest();
    showManifest(manifest);
    const QString stream = workDir + QStringLiteral("stream.tmp");
    if (const QString refusal = compressTables(plan, wait.get(), workDir, stream);
        !refusal.isEmpty())
        return refuse(refusal);
    Editys->setText(byteCount(manifest.COMPSIZE));
    const QByteArray compressedManifest = compressBytes(manifest.text());
    wait->hide();

    QString folder;
    bool network = false;
    if (!chooseBackupTarget(plan, folder, network))
        return false;
    work.noteBackupTarget(folder, compressedManifest, manifest.COMPSIZE);
    wait->show();
    writeBackupVolumes(wait.get(), folder, compressedManifest, stream, manifest.COMPSIZE, network);
    work.finished();
    return true;
}

// The chosen tables, gathered in one file and then copied out one file each. Returns the
// refusal to show when the work folder has no room for them.
QString BackupWindow::gatherChosenTables(
    WaitBox *wait, const QString &workDir, QList<TableFile> &files)
{
    QList<BackupTable> chosen;
    qint64 chosenBytes = 0;
    for (const ListRow &r : m_backupList)
        if (r.XZBJ) {
            chosen << BackupTable { r.WJDH, r.WJNAME };
            chosenBytes += r.WJLEN;
        }
    const qint64 neededBytes = 2 * chosenBytes;
    const qint64 freeBytes = DiskFreeBytes(workDir);
    try {
        files = writeTableFiles(
            tsgFile(m_state.DataDir), chosen, workDir, [wait](const QString &description) {
                setWaitText(wait, QStringLiteral("正在收集数据..") + description);
            });
    } catch (const DbError &error) {
        // The engine's own words name no folder; the operator needs to know which one
        // to make room in, and how much.
        if ((error.sqliteCode() & 0xff) != SQLITE_FULL && DiskFreeBytes(workDir) >= neededBytes)
            throw;
        return kMsgTempFolderFull.arg(QDir::toNativeSeparators(m_state.TempDir),
            byteCount(neededBytes), byteCount(std::max<qint64>(freeBytes, 0)));
    }
    // The list shows what the set now holds of each table.
    for (const TableFile &file : files)
        for (ListRow &r : m_backupList)
            if (r.WJDH == file.table)
                r.WJLEN = file.length;
    return {};
}

void BackupWindow::showManifest(const BackupManifest &manifest)
{
    Editczy->setText(manifest.CZY);
    Editsj->setText(manifest.BACKUPTIME);
    Editgs->setText(QString::number(manifest.FILECOUNT));
    Editcd->setText(byteCount(manifest.TOTALSIZE));
}

// Compresses the gathered files into `stream` and removes them. Returns the refusal to
// show when there is no room or the set would not fit the target.
QString BackupWindow::compressTables(
    BackupPlan &plan, WaitBox *wait, const QString &workDir, const QString &stream)
{
    if (const QString refusal = plan.refusalBeforeCompressing(DiskFreeBytes(workDir));
        !refusal.isEmpty())
        return refusal;
    setWaitText(wait, QStringLiteral("正在压缩数据...."));
    if (const QString refusal = plan.setCompressedSize(compressFiles(plan.sourceFiles(), stream));
        !refusal.isEmpty())
        return refusal;
    for (const QString &path : plan.sourceFiles())
        QFile::remove(path);
    return {};
}

// Asks for the target until it takes the set; false when the operator gives up.
bool BackupWindow::chooseBackupTarget(const BackupPlan &plan, QString &folder, bool &network)
{
    for (;;) {
        const QString chosenFile = Interaction::current().saveFile(
            this, QStringLiteral(" 择备份目标盘...."), QStringLiteral("TRBACK1.TSB"), kFilter);
        QString refusal;
        if (chosenFile.isEmpty()) {
            refusal = QStringLiteral("未选择目标盘!");
        } else {
            folder = QFileInfo(chosenFile).absolutePath();
            network = isNetworkFolder(folder);
            refusal = plan.targetRefusal(folder, m_freeBytes(folder), network);
        }
        if (refusal.isEmpty())
            return true;
        if (!askYesNo(this, refusal + QStringLiteral("\r重新选择目标盘吗？")))
            return false;
    }
}

void BackupWindow::writeBackupVolumes(WaitBox *wait, const QString &folder,
    const QByteArray &compressedManifest, const QString &stream, qint64 compressedSize,
    bool network)
{
    VolumeWriting writing;
    writing.freeBytes = m_freeBytes;
    writing.status = [wait](const QString &text) { setWaitText(wait, text); };
    writing.askNextDisk = [this, wait](const QString &why) {
        // The wait box stays on top; it must not cover the prompt's buttons.
        wait->hide();
        const bool next
            = Interaction::current().message(this, kMessageTitle,
                  (why.isEmpty() ? QString() : why + QLatin1Char('\n'))
                      + QStringLiteral("请换盘！\r按<确定>继续,<取消>中止备份!!"),
                  MessageIcon::Warning, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
            == QMessageBox::Ok;
        wait->show();
        return next;
    };
    writeVolumes(folder, compressedManifest, stream, compressedSize, network, writing);
}

QString BackupWindow::checkFirstVolume(const QString &folder, BackupManifest &manifest) const
{
    if (const VolumeFiles files = volumeFiles(folder, 1);
        files.manifest.isEmpty() || files.slice.isEmpty())
        return QStringLiteral("不是系统备份#1号盘!");
    // What is wrong with the set comes under the short text, as for every failure of the
    // window.
    try {
        manifest = readVolumeManifest(folder, 1);
        if (!CheckBackupTime(manifest))
            return QStringLiteral("源文件错误!\n备份清单中的备份时间 BACKUPTIME“%1”不是日期和时间")
                .arg(manifest.BACKUPTIME);
        checkManifestConsistent(manifest);
    } catch (const BackupError &error) {
        return QStringLiteral("源文件错误!\n") + error.text();
    }
    return {};
}

bool BackupWindow::ChooseBackupSet()
{
    BackupManifest manifest;
    QString folder;
    for (;;) {
        const QString file = Interaction::current().openFile(
            this, QStringLiteral("选择数据备份#1号盘"), QStringLiteral("TRBACK1.TSB"), kFilter);
        if (file.isEmpty())
            return false;
        folder = QFileInfo(file).absolutePath();
        const QString text = checkFirstVolume(folder, manifest);
        if (text.isEmpty())
            break;
        if (!askYesNo(this, text + QStringLiteral("\r重新选择数据盘吗？")))
            return false;
    }
    m_set = manifest;
    m_setFolder = folder;
    showManifest(manifest);
    Editys->setText(byteCount(manifest.COMPSIZE));
    StatusPanels.at(1)->clear();
    m_restoreList.clear();
    for (const BackupFileEntry &f : manifest.files)
        m_restoreList << ListRow { f.name, f.description, f.length, false };
    m_informationMode = true;
    SpeedButtonxx->setChecked(true);
    showRestoreList();
    return true;
}

void BackupWindow::endInformationMode()
{
    SpeedButtonxx->setChecked(false);
    m_informationMode = false;
    showBackupList();
    showChosenStatus();
    clearInformation();
}

void BackupWindow::showInformation(bool down)
{
    if (down) {
        if (!ChooseBackupSet())
            SpeedButtonxx->setChecked(false);
        return;
    }
    endInformationMode();
}

QString BackupWindow::nextRestoreVolume(int volume, const QString &folder)
{
    QString prefix = QStringLiteral("插入#%1号盘,").arg(volume);
    for (;;) {
        const auto answer = Interaction::current().message(this, kMessageTitle,
            prefix + QStringLiteral("请换盘！\r按<确定>继续,<取消>中止安装!!"),
            MessageIcon::Warning, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
        if (answer != QMessageBox::Ok)
            return {};
        if (const VolumeFiles files = volumeFiles(folder, volume);
            files.manifest.isEmpty() || files.slice.isEmpty()) {
            prefix = QStringLiteral("不是系统备份#%1号盘!").arg(volume);
            continue;
        }
        bool same = false;
        try {
            same = CheckSameBackupSet(m_set, readVolumeManifest(folder, volume));
        } catch (const BackupError &) {
            // A manifest that cannot be read is no volume of this set: asked again below.
        }
        if (same)
            return folder;
        prefix = QStringLiteral("原文件错误");
    }
}

void BackupWindow::restore()
{
    if (!m_informationMode && !ChooseBackupSet())
        return;
    if (!askYesNo(this, QStringLiteral("确实恢复当前选择的备份数据?"))) {
        endInformationMode();
        return;
    }
    // One box for a failure: "恢复数据失败！" first, then why (a damaged set, a full disk
    // under the safety copy, the engine's refusal); a refusal the restore found itself
    // comes under the same words.
    bool ok = false;
    QString refusal;
    const bool ran = runAction(this, [&] {
        withLeadOnFailure(kRestoreFailed, [&] {
            // The work folder goes first, then the box (in the reverse order of their
            // making), and both before the result: the box stays on top and would cover
            // its 确定.
            std::unique_ptr<WaitBox> wait
                = ShowWaitBox({}, QStringLiteral("选择数据备份#1号盘...."), m_state.PubDir);
            WorkFolder work(m_state.TempDir, WorkTask::Restore);
            checkWorkFolder(work, m_state.TempDir);
            ok = runRestore(wait.get(), work, refusal);
            if (ok)
                work.finished();
        });
    });
    if (ok) {
        showMessage(this,
            QStringLiteral("恢复数据成功结束！\r请关闭所有模块并立即运行\"系统维护 → 整理数据\"!"),
            MessageIcon::Information);
        auto *reorganisation = new DataReorganisationWindow(m_db);
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && sub->mdiArea()) {
            reorganisation->setParent(this, Qt::Window);
            QMdiSubWindow *frame = sub->mdiArea()->addSubWindow(reorganisation);
            frame->show();
            // The operator goes on with the keys in the window the message sent him to.
            sub->mdiArea()->setActiveSubWindow(frame);
            reorganisation->BitBtnOk->setFocus();
        } else {
            reorganisation->setParent(this, Qt::Window);
            reorganisation->show();
        }
    } else if (ran) {
        showMessage(this,
            kRestoreFailed + (refusal.isEmpty() ? QString() : QLatin1Char('\n') + refusal),
            MessageIcon::Error);
    }
    endInformationMode();
}

bool BackupWindow::runRestore(WaitBox *wait, const WorkFolder &work, QString &refusal)
{
    const QString workDir = work.path();
    BackupManifest manifest;
    if (!chooseFirstVolume(wait, manifest))
        return false;
    m_set = manifest;
    // The files are expanded whole into the work folder: a set declaring more than it can
    // hold is refused before a byte is written, not when the disk is full.
    if (const qint64 free = m_freeBytes(workDir); free >= 0 && free < manifest.TOTALSIZE) {
        refusal = kMsgRestoreNoRoom.arg(QDir::toNativeSeparators(m_state.TempDir),
            byteCount(manifest.TOTALSIZE), byteCount(free));
        return false;
    }

    VolumeReading reading;
    reading.status = [wait](const QString &text) { setWaitText(wait, text); };
    reading.nextVolume = [this, wait](int volume) {
        wait->hide();
        const QString folder = nextRestoreVolume(volume, m_setFolder);
        wait->show();
        return folder;
    };
    const QStringList paths = readVolumes(m_setFolder, manifest, workDir, reading);
    setWaitText(wait, QStringLiteral("正在展开数据文件.请稍侯..."));

    QList<TableFile> files;
    refusal = soundTableFiles(manifest, paths, files);
    if (!refusal.isEmpty())
        return false;
    const QList<TableFile> chosen = tablesToRestore(wait, files);
    loadTableFiles(wait, work, chosen);
    return true;
}

// Asks for the set's first volume until one is sound or the operator gives up (false).
bool BackupWindow::chooseFirstVolume(WaitBox *wait, BackupManifest &manifest)
{
    for (;;) {
        const QString text = checkFirstVolume(m_setFolder, manifest);
        if (text.isEmpty())
            return true;
        wait->hide();
        const bool again = askYesNo(this, text + QStringLiteral("\r重新选择数据盘吗？"));
        wait->show();
        if (!again)
            return false;
    }
}

// Only the library's own tables come back, each from a sound file of that one table
// with the columns the library finds its rows by. The refusal naming the first file that
// is not, or empty with every expanded file in `files`.
QString BackupWindow::soundTableFiles(
    const BackupManifest &manifest, const QStringList &paths, QList<TableFile> &files) const
{
    const QList<BackupTable> tables = backupTables(m_db);
    const Dictionary dictionary = Dictionary::fromDatabase(m_db);
    for (int i = 0; i < manifest.files.size(); ++i) {
        const QString name = manifest.files.at(i).name;
        const QString table = name.left(name.size() - 3);
        QString known;
        for (const BackupTable &t : tables)
            if (t.table.compare(table, Qt::CaseInsensitive) == 0)
                known = t.table;
        const TableDef *def = dictionary.table(known);
        if (known.isEmpty() || !def
            || !isSoundTableFile(paths.at(i), known, columnsARestoreNeeds(*def)))
            return kMsgNotTableFile.arg(name, manifest.files.at(i).description);
        files << TableFile { known, manifest.files.at(i).description, paths.at(i),
            manifest.files.at(i).length };
    }
    return {};
}

// Every table lives in the one library file: one question names the tables the set
// replaces there; No keeps them all and brings back only the tables the library lacks.
QList<TableFile> BackupWindow::tablesToRestore(WaitBox *wait, const QList<TableFile> &files)
{
    QList<TableFile> missing;
    QStringList replaced;
    for (const TableFile &file : files) {
        if (tableExists(m_db, file.table))
            replaced << QStringLiteral("%1（%2）").arg(file.description, file.table.toUpper());
        else
            missing << file;
    }
    if (replaced.isEmpty())
        return missing;
    wait->hide();
    const bool replace = askYesNo(this,
        kMsgReplaceTables.arg(QDir::toNativeSeparators(tsgFile(m_state.DataDir)),
            replaced.join(QStringLiteral("、"))));
    wait->show();
    return replace ? files : missing;
}

// Puts the chosen tables into the library, the library as it was kept in the safety copy.
void BackupWindow::loadTableFiles(
    WaitBox *wait, const WorkFolder &work, const QList<TableFile> &chosen)
{
    setWaitText(
        wait, QStringLiteral("正在装入\"%1\"..").arg(shortenedPath(tsgFile(m_state.DataDir))));
    // A large library takes half a minute: the box tells which table is going back.
    restoreTableFiles(
        tsgFile(m_state.DataDir), chosen, work.path() + QStringLiteral("staging.sqlite"),
        safetyCopyFile(m_state.DataDir),
        [wait](const RestoreStep &step) {
            QString text = QStringLiteral("正在装入第%1/%2个表\"%3\"")
                               .arg(step.table)
                               .arg(step.tables)
                               .arg(step.description);
            if (step.rows >= 0)
                text += QStringLiteral("，共%1行").arg(step.rows);
            if (step.copied >= 0)
                text += QStringLiteral("，已装入%1行").arg(step.copied);
            setWaitText(wait, text + QStringLiteral(".."));
        },
        kLargeRestoreFile,
        [&work, &chosen](QSqlDatabase library) {
            // A restore that puts nothing in leaves the library as it was, mark and all.
            if (!chosen.isEmpty())
                work.markDoneIn(library);
        });
}

} // namespace lectora
