#pragma once

#include "installation.h"

#include <QWizard>

namespace lectora {

// What the wizard installs and where, as the setup program finds it on start.
struct SetupContext
{
    QString defaultRoot;
    bool allUsers = false; // with sharedGroup owning the data folders
    QString sharedGroup;
    DesktopPlaces places;
    QString programDir;
    QString setupProgram;
    int sampleTitles = 200;
    QString adminPassword; // empty: a random one, shown on the last page
};

// The installation wizard: welcome, root folder, menu folder, copy progress and the
// end page for a good or a failed installation. It installs with the same routine as
// the unattended installation.
class SetupWizard : public QWizard
{
    Q_OBJECT

public:
    enum PageId { WelcomePage, RootPage, MenuPage, CopyPage, FinishPage };

    explicit SetupWizard(const SetupContext &context, QWidget *parent = nullptr);

    const InstallResult &result() const { return m_result; }
    // A user's installation that could put no shortcut on a desktop, having none.
    bool missesDesktopShortcut() const;
    // Runs the installation with the pages' choices (the copy page calls it).
    void install(const std::function<void(const QString &, int, int)> &progress);

private:
    SetupContext m_context;
    InstallResult m_result;
};

inline const QString kSetupTitle = QStringLiteral("图书馆安装");
inline const QString kSetupCaption = QStringLiteral("安装工具");
inline const QString kMsgRootNotAbsolute
    = QStringLiteral("请输入安装文件夹的完整路径（以“/”开头）。");
inline const QString kMsgRootHoldsOtherFiles
    = QStringLiteral("文件夹 %1 中已有其他文件，但没有图书馆的数据。\n"
                     "安装会把 BIN、userDB、SAMPDATA 等文件夹放到这些文件中间。\n\n"
                     "仍然安装到这个文件夹吗？选“否”可以另选文件夹。");

} // namespace lectora
