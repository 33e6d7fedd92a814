#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace lectora {

struct UninstallOutcome
{
    bool ok = false; // everything the log lists (but kept data) is gone
    QString error; // no log to go by
    QStringList notRemoved; // paths that could not be removed
    QStringList keptData; // the library's data folders left in place
};

// Removes what the install log below `root` lists: programs, help, the uninstall program,
// desktop entries and icons, the work folder, and the folders the installation made once
// they are empty. The library's data (userDB, SAMPDATA, syspub, photo) goes only when
// `removeData` is set.
UninstallOutcome uninstallTree(const QString &root, bool removeData);

// The uninstall program as the operator meets it: confirms, asks whether the library's
// data goes too (No, which keeps it, preselected), removes, and reports. Returns the
// process exit code.
int runUninstall(QWidget *parent, const QString &root);

inline const QString kMsgConfirmUninstall = QStringLiteral("确实要卸载图书馆管理系统吗？\n%1");
inline const QString kMsgAskRemoveData
    = QStringLiteral("是否同时删除图书馆的数据？\n%1\n\n删除后无法恢复。选“否”保留这些数据，"
                     "重新安装后仍可继续使用。");
inline const QString kMsgUninstalled = QStringLiteral("图书馆管理系统已卸载。");
inline const QString kMsgDataKept = QStringLiteral("图书馆的数据保留在：\n%1");
inline const QString kMsgNotRemoved = QStringLiteral("卸载未完成，以下文件或文件夹未能删除：\n%1");
inline const QString kMsgNoInstallLog = QStringLiteral("在 %1 没有找到安装记录，无法卸载。");

} // namespace lectora
