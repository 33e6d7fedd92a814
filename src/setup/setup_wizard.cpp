/*
 * Builds the interactive installer as a five-page QWizard: welcome, installation folder, menu
 * folder, copying and finish. The folder and menu pages register the fields "root" and
 * "menuFolder". The menu page is the commit page, so its button leads to the copy page, which
 * calls SetupWizard::install. install combines both fields with the SetupContext into
 * InstallOptions and stores what installTree returns. The copy page shows progress and moves on by
 * itself, and the finish page reports the stored result. Nothing is written before the commit, so
 * going back and forth over the first pages has no effect on disk.
 */
#include "setup_wizard.h"

#include "install_log.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "platform/qt_chinese.h"
#include "shell/guarded_action.h"
#include "shell/program_icon.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lectora {

namespace {

// Labels wrap long texts and let the operator select their text with the mouse, for example to
// copy the password shown on the finish page.
QLabel *wrappedLabel(const QString &text = QString())
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

class WelcomePage : public QWizardPage
{
public:
    WelcomePage()
    {
        setTitle(QStringLiteral("欢迎安装图书馆管理系统"));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(wrappedLabel(
            QStringLiteral("本程序将把图书馆管理系统安装到这台计算机上：程序、帮助、"
                           "图书馆的起始数据库和示例数据库，以及程序菜单中的快捷方式。\n\n"
                           "已有的图书馆数据不会被覆盖。\n\n单击“下一步”继续。")));
        layout->addStretch();
    }
};

class RootPage : public QWizardPage
{
public:
    explicit RootPage(const SetupContext &context)
    {
        setTitle(QStringLiteral("选择安装文件夹"));
        setSubTitle(QStringLiteral("图书馆管理系统的程序和数据将安装在下面的文件夹中。"));
        m_edit = new QLineEdit;
        m_edit->setObjectName(QStringLiteral("rootEdit"));
        m_edit->setText(context.defaultRoot);
        // Registered without the mandatory mark; isComplete below decides when Next is enabled.
        registerField(QStringLiteral("root"), m_edit);
        auto *browse = new QPushButton(QStringLiteral("浏览(&B)..."));
        auto *row = new QHBoxLayout;
        row->addWidget(m_edit, 1);
        row->addWidget(browse);
        m_existing = wrappedLabel();
        auto *layout = new QVBoxLayout(this);
        auto *caption = new QLabel(QStringLiteral("安装文件夹(&F)："));
        caption->setBuddy(m_edit);
        layout->addWidget(caption);
        layout->addLayout(row);
        layout->addWidget(m_existing);
        layout->addWidget(wrappedLabel(context.allUsers
                ? QStringLiteral("为这台计算机的所有用户安装。数据文件夹属于用户组“%1”，"
                                 "使用本系统的操作员须是该组的成员。")
                      .arg(context.sharedGroup)
                : QStringLiteral("只为当前用户安装。以 root 身份运行本程序可为所有用户安装。")));
        layout->addStretch();
        // Each edit rechecks the note under the field and the Next button's state.
        connect(m_edit, &QLineEdit::textChanged, this, &RootPage::showExisting);
        connect(m_edit, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
        onAction(browse, &QPushButton::clicked, this, &RootPage::browse);
        // Run once so the note already fits the proposed default folder.
        showExisting();
    }

    // A proposed folder counts as filled in, which a mandatory field would not.
    bool isComplete() const override { return !m_edit->text().trimmed().isEmpty(); }

    bool validatePage() override
    {
        // The same trimming as install and the finish page, so the folder checked here is the one
        // installed into.
        const QString root = m_edit->text().trimmed();
        if (!QDir::isAbsolutePath(root)) {
            showMessage(this, kMsgRootNotAbsolute, MessageIcon::Warning);
            return false;
        }
        // The proposed folder is also where a download or a copy of the sources lands:
        // the tree would be mixed into someone else's files without a word.
        if (holdsOtherFiles(root)
            && !askYesNo(this, kMsgRootHoldsOtherFiles.arg(QDir::cleanPath(root)),
                MessageIcon::Warning, false, kSetupCaption))
            return false;
        return true;
    }

private:
    // A folder counts as holding a library when its userDB subfolder, found regardless of letter
    // case, contains tsg.sqlite.
    static bool holdsLibrary(const QString &root)
    {
        return QFileInfo::exists(subDirCaseBlind(root + QLatin1Char('/'), QStringLiteral("userDB"))
            + QStringLiteral("tsg.sqlite"));
    }

    // A folder with a library does not count, so updating an installation asks nothing. Hidden and
    // system entries do count, so a folder holding only a dot file triggers the question.
    static bool holdsOtherFiles(const QString &root)
    {
        return !holdsLibrary(root)
            && !QDir(root).isEmpty(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // A library is checked first and other files second; otherwise the empty note clears the
    // label. A relative path shows no note until validatePage rejects it.
    void showExisting()
    {
        const QString root = m_edit->text().trimmed();
        QString note;
        if (QDir::isAbsolutePath(root) && holdsLibrary(root))
            note = QStringLiteral("这个文件夹中已经有图书馆的数据：安装只更新程序和帮助，"
                                  "数据、设置和口令都保持原样。");
        else if (QDir::isAbsolutePath(root) && QFileInfo(root).isDir() && holdsOtherFiles(root))
            note = QStringLiteral("这个文件夹中已有其他文件，不是图书馆管理系统的文件夹。"
                                  "请另选一个空文件夹或新文件夹。");
        m_existing->setText(note);
    }

    // Opens at the typed folder. An accepted choice replaces the text, which emits textChanged, so
    // the note and the Next button update as if the path had been typed.
    void browse()
    {
        QFileDialog dialog(this, QStringLiteral("选择安装文件夹"), m_edit->text());
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        makeFileListingChinese(dialog);
        if (Interaction::current().exec(dialog) == QDialog::Accepted
            && !dialog.selectedFiles().isEmpty())
            m_edit->setText(dialog.selectedFiles().first());
    }

    QLineEdit *m_edit;
    QLabel *m_existing;
};

class MenuPage : public QWizardPage
{
public:
    explicit MenuPage(const SetupContext &context)
    {
        setTitle(QStringLiteral("选择程序文件夹"));
        setSubTitle(QStringLiteral("程序、帮助和卸载程序的快捷方式将放在程序菜单的这个文件夹中。"));
        // Starts with the default folder, so the page is complete without any input.
        m_edit = new QLineEdit(kDefaultMenuFolder);
        m_edit->setObjectName(QStringLiteral("menuEdit"));
        registerField(QStringLiteral("menuFolder"), m_edit);
        // Its button starts the installation, which cannot be gone back from.
        setCommitPage(true);
        connect(m_edit, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
        auto *caption = new QLabel(QStringLiteral("程序文件夹(&P)："));
        caption->setBuddy(m_edit);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(caption);
        layout->addWidget(m_edit);
        // The desktop note appears only when the places include a desktop folder.
        if (!context.places.desktop.isEmpty())
            layout->addWidget(
                wrappedLabel(QStringLiteral("桌面上也将放一个“%1”的快捷方式。").arg(kProductName)));
        layout->addStretch();
    }

    // simplified() makes a name of only spaces count as empty.
    bool isComplete() const override { return !m_edit->text().simplified().isEmpty(); }

private:
    QLineEdit *m_edit;
};

class CopyPage : public QWizardPage
{
public:
    explicit CopyPage(SetupWizard *wizard)
        : m_wizard(wizard)
    {
        setTitle(QStringLiteral("正在安装"));
        setSubTitle(QStringLiteral("正在复制文件并建立数据库，请稍候。"));
        m_item = wrappedLabel();
        m_bar = new QProgressBar;
        m_bar->setObjectName(QStringLiteral("copyProgress"));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_item);
        layout->addWidget(m_bar);
        layout->addStretch();
    }

    void initializePage() override
    {
        m_done = false;
        // Shown first, then worked: the operator sees the page while the files are copied.
        QTimer::singleShot(0, this, [this] { run(); });
    }
    // Stays false until run ends, so Next stays disabled while the installation works.
    bool isComplete() const override { return m_done; }

private:
    void run()
    {
        // Cancel stays disabled for the whole run and is not enabled again here.
        wizard()->button(QWizard::CancelButton)->setEnabled(false);
        m_wizard->install([this](const QString &item, int done, int total) {
            m_bar->setRange(0, total);
            m_bar->setValue(done);
            m_item->setText(item.isEmpty() ? QString() : QStringLiteral("正在安装：%1").arg(item));
            // Repaints the label and bar between steps but drops clicks and keys, so no wizard
            // button can act in the middle of the run.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        // The page is marked complete before moving to the finish page, which then reads the
        // stored result.
        m_done = true;
        emit completeChanged();
        wizard()->next();
    }

    SetupWizard *m_wizard;
    QLabel *m_item;
    QProgressBar *m_bar;
    bool m_done = false;
};

class FinishPage : public QWizardPage
{
public:
    explicit FinishPage(SetupWizard *wizard)
        : m_wizard(wizard)
    {
        m_text = wrappedLabel();
        m_text->setObjectName(QStringLiteral("finishText"));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_text);
        layout->addStretch();
        setFinalPage(true);
    }

    void initializePage() override
    {
        const InstallResult &result = m_wizard->result();
        // Built the same way as the target in install, so the log path named on failure lies in
        // the folder that was written to.
        const QString root = QDir::cleanPath(field(QStringLiteral("root")).toString().trimmed());
        if (!result.ok) {
            setTitle(QStringLiteral("安装失败"));
            m_text->setText(
                QStringLiteral("图书馆管理系统没有安装成功：\n\n%1\n\n已复制的文件记录在 %2 "
                               "中，可以用卸载程序删除。")
                    .arg(result.error, InstallLog::fileIn(root)));
            return;
        }
        setTitle(QStringLiteral("安装完成"));
        QString text = QStringLiteral("图书馆管理系统已安装在 %1。\n\n").arg(root);
        // An empty password means an existing library was kept, so only the super user's code is
        // shown.
        if (result.adminPassword.isEmpty())
            text += QStringLiteral("原有的图书馆数据已保留，超级用户 %1 的口令没有改变。")
                        .arg(result.adminCode);
        else
            text += QStringLiteral("请以超级用户 %1 登录，口令是 %2。登录后请立即修改口令。")
                        .arg(result.adminCode, result.adminPassword);
        if (m_wizard->missesDesktopShortcut()) {
            QString folder = field(QStringLiteral("menuFolder")).toString().simplified();
            // A blank menu field falls back to the default name, as the installer's options do.
            text += QStringLiteral("\n\n")
                + kMsgNoDesktopShortcut.arg(folder.isEmpty() ? kDefaultMenuFolder : folder);
        }
        m_text->setText(text);
    }

private:
    SetupWizard *m_wizard;
    QLabel *m_text;
};

// The program's picture beside the pages.
QLabel *sidePicture()
{
    auto *label = new QLabel;
    // A 128×128 pixmap at device pixel ratio 1.
    label->setPixmap(programIcon().pixmap(QSize(128, 128), 1.0));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setContentsMargins(16, 16, 16, 16);
    return label;
}

} // namespace

SetupWizard::SetupWizard(const SetupContext &context, QWidget *parent)
    : QWizard(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kSetupCaption);
    setWindowIcon(programIcon());
    setWizardStyle(QWizard::ModernStyle);
    setSideWidget(sidePicture());
    // These options hide Back on the first page, and Back and Cancel on the last page, where the
    // installation has already happened.
    setOption(QWizard::NoBackButtonOnStartPage);
    setOption(QWizard::NoBackButtonOnLastPage);
    setOption(QWizard::NoCancelButtonOnLastPage);
    setButtonText(QWizard::BackButton, QStringLiteral("< 上一步(&B)"));
    setButtonText(QWizard::NextButton, QStringLiteral("下一步(&N) >"));
    setButtonText(QWizard::CommitButton, QStringLiteral("安装(&I)"));
    setButtonText(QWizard::FinishButton, QStringLiteral("完成(&F)"));
    setButtonText(QWizard::CancelButton, QStringLiteral("取消"));
    // The class keyword names the page classes, because the page ids used as the first argument
    // share their names.
    setPage(WelcomePage, new class WelcomePage);
    setPage(RootPage, new class RootPage(context));
    setPage(MenuPage, new class MenuPage(context));
    setPage(CopyPage, new class CopyPage(this));
    setPage(FinishPage, new class FinishPage(this));
    setMinimumWidth(560);
}

// True only for a per-user install with places given but no desktop folder. For example, allUsers
// false, menu places set and desktop empty give true.
bool SetupWizard::missesDesktopShortcut() const
{
    // For all users there is no shared desktop; without menu entries (asked for) neither.
    return !m_context.allUsers && !m_context.places.isEmpty() && m_context.places.desktop.isEmpty();
}

void SetupWizard::install(const std::function<void(const QString &, int, int)> &progress)
{
    InstallOptions options;
    // Trimmed and cleaned, so "/opt//lectora/ " becomes "/opt/lectora".
    options.target = QDir::cleanPath(field(QStringLiteral("root")).toString().trimmed());
    options.menuFolder = field(QStringLiteral("menuFolder")).toString();
    options.adminPassword = m_context.adminPassword;
    options.programDir = m_context.programDir;
    options.setupProgram = m_context.setupProgram;
    options.sampleTitles = m_context.sampleTitles;
    options.places = m_context.places;
    // The group is passed only for an all-users install; empty means the installing user's own
    // tree.
    options.sharedGroup = m_context.allUsers ? m_context.sharedGroup : QString();
    options.progress = progress;
    // Stored for FinishPage and for runWizard's exit code.
    m_result = installTree(options);
}

} // namespace lectora
