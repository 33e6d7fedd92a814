/*
 * Drives the setup wizard page by page through an installation into a temporary folder, compares
 * the tree it lays out with one made by installTree from the same settings, and checks that
 * uninstalling goes by the install log. Each test builds a Setup, whose constructor writes three
 * small executable files and fills a SetupContext pointing at them. It also builds a
 * RecordingInteraction, which keeps the preselected button of each message box. Answers are queued
 * with answer before the call that asks, and texts, prompts and defaults are read back afterwards.
 * Calling clear between phases makes the indexes start again at the next box.
 */
#include "setup/install_log.h"
#include "setup/setup_wizard.h"
#include "setup/uninstall.h"
#include "test_tree.h"

#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace lectora;
using lectora::test::ScriptedInteraction;

namespace {

// Also keeps which answer each question preselects.
class RecordingInteraction : public ScriptedInteraction
{
public:
    // Records the preselected button before delegating, so defaults grows by one for each box in
    // the order the boxes come; the answer returned is whatever ScriptedInteraction gives.
    QMessageBox::StandardButton message(QWidget *parent, const QString &title, const QString &text,
        MessageIcon icon, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton defaultButton) override
    {
        defaults << defaultButton;
        return ScriptedInteraction::message(parent, title, text, icon, buttons, defaultButton);
    }
    // The tests empty this themselves with defaults.clear() alongside ui.clear().
    QList<QMessageBox::StandardButton> defaults;
};

// Every file and folder below `dir`, relative to it, sorted.
QStringList treeOf(const QString &dir)
{
    QStringList paths;
    // Hidden counts dot-files, NoDotAndDotDot drops . and .., and Subdirectories walks every
    // depth; folders are entries too, so photo/photo.jpg comes with photo.
    QDirIterator it(
        dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(dir).relativeFilePath(it.next());
    // Sorting lets two trees be compared with QCOMPARE whatever order the iterator gave.
    paths.sort();
    return paths;
}

// An installation's pieces in a temporary folder: stand-ins for the programs, and the
// menu and desktop folders of a user.
struct Setup
{
    // Removed with everything under it when the Setup goes out of scope, since QTemporaryDir
    // removes itself by default.
    QTemporaryDir dir;
    SetupContext context;

    Setup()
    {
        // The trailing slash lets a file name be appended directly, as in programs +
        // "lectorasetup" below.
        const QString programs = dir.filePath(QStringLiteral("programs/"));
        QDir().mkpath(programs);
        for (const char *name : { "lectora", "libMwic_32.so", "lectorasetup" }) {
            QFile file(programs + QLatin1String(name));
            file.open(QIODevice::WriteOnly);
            file.write("#!/bin/sh\n");
            // The execute bit is added to the existing permissions so the files can be run.
            file.setPermissions(file.permissions() | QFile::ExeOwner);
        }
        context.programDir = programs;
        context.setupProgram = programs + QStringLiteral("lectorasetup");
        // defaultRoot is not created here; the first test checks that the wizard's root field
        // starts with it.
        context.defaultRoot = dir.filePath(QStringLiteral("lectora"));
        context.adminPassword = QStringLiteral("demo");
        context.sampleTitles = 3;
    }

    // Puts the five desktop folders under one named subfolder, so two installs in one test get
    // separate menus and desktops; the tests read applications and clear desktop by name.
    DesktopPlaces places(const QString &name) const
    {
        const QString base = dir.filePath(name);
        return { base + QStringLiteral("/applications"), base + QStringLiteral("/directories"),
            base + QStringLiteral("/menus"), base + QStringLiteral("/icons/hicolor"),
            base + QStringLiteral("/Desktop") };
    }
};

} // namespace

class TestWizard : public QObject
{
    Q_OBJECT

private slots:
    // The wizard, driven to its end page, lays out the same tree as the unattended
    // installation; uninstalling then leaves only the library's data, unless the operator
    // says otherwise.
    void wizardInstallsAndUninstallKeepsData()
    {
        Setup setup;
        RecordingInteraction ui;
        setup.context.places = setup.places(QStringLiteral("wizard-desktop"));
        const QString root = setup.dir.filePath(QStringLiteral("by wizard"));

        // The test steps the wizard with next() and reads its pages and buttons through their
        // object names.
        SetupWizard wizard(setup.context);
        QCOMPARE(wizard.windowTitle(), QStringLiteral("安装工具"));
        wizard.show();
        QCOMPARE(wizard.currentId(), int(SetupWizard::WelcomePage));
        wizard.next();
        QCOMPARE(wizard.currentId(), int(SetupWizard::RootPage));
        auto *rootEdit = wizard.findChild<QLineEdit *>(QStringLiteral("rootEdit"));
        QCOMPARE(rootEdit->text(), setup.context.defaultRoot);
        QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
        // An empty root disables Next, so the page cannot be left blank.
        rootEdit->clear();
        QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
        // A relative path is refused: next() stays on RootPage, and one message asks for a full
        // path beginning with a slash.
        rootEdit->setText(QStringLiteral("lectora"));
        wizard.next();
        QCOMPARE(wizard.currentId(), int(SetupWizard::RootPage));
        QCOMPARE(ui.texts(),
            QStringList { QStringLiteral("请输入安装文件夹的完整路径（以“/”开头）。") });
        // A path with a space in it, under the temporary folder, is accepted.
        rootEdit->setText(root);
        wizard.next();
        QCOMPARE(wizard.currentId(), int(SetupWizard::MenuPage));
        QCOMPARE(wizard.findChild<QLineEdit *>(QStringLiteral("menuEdit"))->text(),
            QStringLiteral("Vantry软件"));
        QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
        wizard.next();
        // The install runs once MenuPage is left, so the test polls for up to 60 s for FinishPage.
        QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), int(SetupWizard::FinishPage), 60000);
        QVERIFY2(wizard.result().ok, qPrintable(wizard.result().error));
        const QString finish = wizard.findChild<QLabel *>(QStringLiteral("finishText"))->text();
        // The finish text must show the SYS account and the admin password from the context.
        QVERIFY2(finish.contains(QStringLiteral("SYS")) && finish.contains(QStringLiteral("demo")),
            qPrintable(finish));

        // A reference install without the wizard, using the same context values but with its own
        // target and desktop folders.
        InstallOptions unattended;
        unattended.target = setup.dir.filePath(QStringLiteral("unattended"));
        unattended.adminPassword = setup.context.adminPassword;
        unattended.programDir = setup.context.programDir;
        unattended.setupProgram = setup.context.setupProgram;
        unattended.sampleTitles = setup.context.sampleTitles;
        unattended.places = setup.places(QStringLiteral("unattended-desktop"));
        QVERIFY(installTree(unattended).ok);
        const QStringList tree = treeOf(root);
        QCOMPARE(tree, treeOf(unattended.target));
        // Besides matching trees, these files must be present, covering programs, uninstaller,
        // log, help, databases and settings.
        for (const char *path :
            { "BIN/lectora", "BIN/libMwic_32.so", "Uninstall/uninstall", "Uninstall/install.log",
                "help/index.html", "userDB/tsg.sqlite", "SAMPDATA/tsg.sqlite",
                "syspub/tsgcshcs.ini", "syspub/tablepass", "photo/photo.jpg", "temp/tsgcshcs.ini" })
            QVERIFY2(tree.contains(QLatin1String(path)), path);

        // Everything written is on the log.
        const InstallLog log = InstallLog::load(root);
        // Each path in the tree, folders included, must be on the log under its absolute path.
        for (const QString &path : tree)
            QVERIFY2(log.contains(root + QLatin1Char('/') + path), qPrintable(path));
        QStringList entries = treeOf(setup.places(QStringLiteral("wizard-desktop")).applications);
        // Four menu entries are expected under applications, and each is logged too.
        QCOMPARE(entries.size(), 4);
        for (const QString &entry : entries)
            QVERIFY(log.contains(setup.places(QStringLiteral("wizard-desktop")).applications
                + QLatin1Char('/') + entry));

        // Work the program left in the work and data folders.
        QFile scratch(root + QStringLiteral("/temp/tsgtmp.sqlite"));
        QVERIFY(scratch.open(QIODevice::WriteOnly));
        scratch.close();
        QFile photo(root + QStringLiteral("/photo/0000000001.jpg"));
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.close();

        // Resets the script and the recorded defaults so that index 0 below is this uninstall's
        // first box.
        ui.clear();
        ui.defaults.clear();
        // Three boxes follow: the uninstall confirmation, the question whether to delete the data,
        // and a closing notice that has no queued answer.
        ui.answer(QMessageBox::Yes); // uninstall
        ui.answer(QMessageBox::No); // the data stays
        QCOMPARE(runUninstall(nullptr, root), 0);
        QCOMPARE(ui.prompts().size(), 3);
        // Both questions preselect No, so pressing Enter through them keeps the data.
        QCOMPARE(ui.defaults.mid(0, 2), QList({ QMessageBox::No, QMessageBox::No }));
        QVERIFY(ui.texts().at(1).contains(root + QStringLiteral("/userDB")));
        QVERIFY(ui.texts().at(2).startsWith(QStringLiteral("图书馆管理系统已卸载。")));
        // Only the data folders remain, with the hand-made photo; temp went with its unlogged
        // tsgtmp.sqlite.
        QCOMPARE(treeOf(root),
            QStringList(
                { "SAMPDATA", "SAMPDATA/tsg.sqlite", "photo", "photo/0000000001.jpg", "syspub",
                    "syspub/tablepass", "syspub/tsgcshcs.ini", "userDB", "userDB/tsg.sqlite" }));
        // The folders made for the menus and icons went with them.
        QVERIFY(!QFileInfo::exists(setup.dir.filePath(QStringLiteral("wizard-desktop"))));

        // Installing again finds the library as it was; removing it with its data leaves
        // nothing.
        InstallOptions again = unattended;
        // Reinstalling over the kept data returns no admin password and leaves the added photo in
        // place.
        again.target = root;
        const InstallResult reinstalled = installTree(again);
        QVERIFY(reinstalled.ok);
        QVERIFY(reinstalled.adminPassword.isEmpty());
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/photo/0000000001.jpg")));
        // Passing true removes the data folders as well, so nothing of root may remain; notRemoved
        // is printed on failure.
        const UninstallOutcome all = uninstallTree(root, true);
        QVERIFY2(all.ok, qPrintable(all.notRemoved.join(QLatin1Char(' '))));
        QVERIFY(!QFileInfo::exists(root));

        // A refused confirmation changes nothing.
        QVERIFY(installTree(unattended).ok);
        const QStringList before = treeOf(unattended.target);
        ui.clear();
        // A single No to the first question makes runUninstall return 0 with the tree unchanged.
        ui.answer(QMessageBox::No);
        QCOMPARE(runUninstall(nullptr, unattended.target), 0);
        QCOMPARE(treeOf(unattended.target), before);
    }

    // A folder of someone else's files (a copy of the sources, say) is named and may be
    // chosen again; a user without a desktop folder is told that no shortcut was made.
    void wizardWarnsOfOtherFilesAndAMissingDesktop()
    {
        Setup setup;
        RecordingInteraction ui;
        // Clearing desktop makes the install skip the shortcut and say why at the end of the
        // finish text.
        setup.context.places = setup.places(QStringLiteral("menus"));
        setup.context.places.desktop.clear();
        const QString root = setup.dir.filePath(QStringLiteral("sources"));
        // A folder holding one unrelated file and no library data is what draws the warning.
        QVERIFY(QDir().mkpath(root));
        QFile other(root + QStringLiteral("/CMakeLists.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();

        SetupWizard wizard(setup.context);
        wizard.show();
        wizard.next();
        auto *rootEdit = wizard.findChild<QLineEdit *>(QStringLiteral("rootEdit"));
        rootEdit->setText(root);
        const QString question = QStringLiteral("文件夹 %1 中已有其他文件，但没有图书馆的数据。\n"
                                                "安装会把 BIN、userDB、SAMPDATA 等文件夹放到这些"
                                                "文件中间。\n\n仍然安装到这个文件夹吗？选“否”可以"
                                                "另选文件夹。")
                                     .arg(root);
        // No keeps the wizard on RootPage; the box is a Warning that preselects No and quotes the
        // chosen folder.
        ui.answer(QMessageBox::No);
        wizard.next();
        QCOMPARE(wizard.currentId(), int(SetupWizard::RootPage));
        QCOMPARE(ui.texts(), QStringList { question });
        QCOMPARE(ui.prompts().first().icon, MessageIcon::Warning);
        QCOMPARE(ui.defaults, QList { QMessageBox::No });

        ui.clear();
        // Yes to the same question lets the same root through to MenuPage.
        ui.answer(QMessageBox::Yes);
        wizard.next();
        QCOMPARE(wizard.currentId(), int(SetupWizard::MenuPage));
        QCOMPARE(ui.texts(), QStringList { question });
        wizard.next();
        QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), int(SetupWizard::FinishPage), 60000);
        QVERIFY2(wizard.result().ok, qPrintable(wizard.result().error));
        // The unrelated file is left in place by the install.
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/CMakeLists.txt")));
        const QString finish = wizard.findChild<QLabel *>(QStringLiteral("finishText"))->text();
        QVERIFY2(finish.endsWith(QStringLiteral("桌面上没有放快捷方式：这个用户没有桌面文件夹"
                                                "（xdg-user-dir DESKTOP）。请从程序菜单的"
                                                "“Vantry软件”文件夹中启动图书馆管理系统。")),
            qPrintable(finish));

        // The library now there is no stranger's folder: installing again asks nothing.
        ui.clear();
        // A fresh wizard with the same context now finds library data in root and asks nothing.
        SetupWizard again(setup.context);
        again.show();
        again.next();
        again.findChild<QLineEdit *>(QStringLiteral("rootEdit"))->setText(root);
        again.next();
        QCOMPARE(again.currentId(), int(SetupWizard::MenuPage));
        QVERIFY(ui.texts().isEmpty());
    }

    // A log that names paths outside the installation deletes none of them.
    void uninstallTakesOnlyItsOwnPaths()
    {
        Setup setup;
        QTemporaryDir outside;
        const QString victim = outside.filePath(QStringLiteral("notes.txt"));
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        InstallOptions options;
        options.target = setup.dir.filePath(QStringLiteral("lectora"));
        options.sampleTitles = 0;
        QVERIFY(installTree(options).ok);
        InstallLog log = InstallLog::load(options.target);
        // Two entries leave the target: an absolute path in another temporary folder, and one that
        // climbs out through two .. steps.
        log.record(InstallLog::Kind::File, victim);
        log.record(InstallLog::Kind::File, options.target + QStringLiteral("/BIN/../../x"));
        QVERIFY(log.save(options.target));
        // With the data kept, the outcome fails and names exactly the two foreign paths, the
        // outside file survives, and BIN is still removed.
        const UninstallOutcome outcome = uninstallTree(options.target, false);
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.notRemoved.size(), 2);
        QVERIFY(QFileInfo::exists(victim));
        QVERIFY(!QFileInfo::exists(options.target + QStringLiteral("/BIN")));
    }
};

// QTEST_MAIN creates the QApplication the widgets need; the moc include is required because
// TestWizard is declared in this .cpp.
QTEST_MAIN(TestWizard)
#include "tst_wizard.moc"
