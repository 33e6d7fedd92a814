/*
 * Reads the setup program's command line and takes one of three paths: removing an installation,
 * running the interactive wizard, or installing unattended and printing the outcome. main checks
 * for removal first, either by --uninstall or because the program's own file is named "uninstall",
 * so the installed copy removes its tree without any options. Otherwise it decides whether to
 * install for all users, creates the operators' group in that case, and works out the desktop
 * places. It then passes these, with the program folder, to the wizard or straight to installTree.
 * The exit code is 0 on success, 1 on failure, and 2 when --unattended comes without --target.
 */
#include "installation.h"
#include "platform/qt_chinese.h"
#include "setup_wizard.h"
#include "shell/program_icon.h"
#include "shell/startup.h"
#include "uninstall.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

#include <unistd.h>

using namespace lectora;

namespace {

// Declares every option that main and the helpers below read. --menu-folder has kDefaultMenuFolder
// as its default value, so parser.value returns that name even when the option is absent.
void addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Installs lectora, its start data and a sample library; without options "
                       "it asks step by step. Installed as Uninstall/uninstall, it removes the "
                       "installation it belongs to."));
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("unattended"), QStringLiteral("Work without asking.") });
    parser.addOption({ QStringLiteral("target"), QStringLiteral("Installation folder."),
        QStringLiteral("dir") });
    parser.addOption({ QStringLiteral("admin-password"),
        QStringLiteral("Password of the super user (at most 6 characters)."),
        QStringLiteral("password") });
    parser.addOption({ QStringLiteral("menu-folder"),
        QStringLiteral("Menu folder of the shortcuts (default %1).").arg(kDefaultMenuFolder),
        QStringLiteral("name"), kDefaultMenuFolder });
    parser.addOption({ QStringLiteral("no-shortcuts"),
        QStringLiteral("Make no menu entries, icons or desktop shortcut.") });
    parser.addOption({ QStringLiteral("all-users"),
        QStringLiteral("Install for all users (as root): the data folders belong to the group "
                       "%1.")
            .arg(kOperatorsGroup) });
    parser.addOption({ QStringLiteral("uninstall"),
        QStringLiteral("Remove the installation in --target (or the one this program is in).") });
    // Only the unattended removal passes this on; the interactive removal is given just the root.
    parser.addOption({ QStringLiteral("remove-data"),
        QStringLiteral("With --uninstall --unattended: remove the library's data too.") });
}

// As Uninstall/uninstall the program removes the installation it belongs to.
int uninstall(const QCommandLineParser &parser, const QString &programDir)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Without --target the root is the parent of the program's folder. For example, a program in
    // /opt/lectora/Uninstall gives "/opt/lectora/Uninstall/..", which names /opt/lectora.
    const QString root = parser.isSet(QStringLiteral("target"))
        ? parser.value(QStringLiteral("target"))
        : QDir(programDir).absoluteFilePath(QStringLiteral(".."));
    // Without --unattended the interactive removal runs with no parent widget, and its return
    // value becomes the exit code.
    if (!parser.isSet(QStringLiteral("unattended")))
        return runUninstall(nullptr, root);
    const UninstallOutcome outcome
        = uninstallTree(root, parser.isSet(QStringLiteral("remove-data")));
    // Paths that could not be removed are reported but do not stop the report; only outcome.ok
    // decides the exit code.
    for (const QString &path : outcome.notRemoved)
        err << "lectorasetup: not removed: " << path << "\n";
    if (!outcome.error.isEmpty())
        err << "lectorasetup: " << outcome.error << "\n";
    for (const QString &path : outcome.keptData)
        out << "kept " << path << "\n";
    return outcome.ok ? 0 : 1;
}

int runWizard(QApplication &app, const QCommandLineParser &parser, bool allUsers,
    const DesktopPlaces &places, const QString &programDir)
{
    SetupContext context;
    context.allUsers = allUsers;
    context.sharedGroup = allUsers ? kOperatorsGroup : QString();
    // An explicit --target overrides the proposed root, which the operator can still change on the
    // folder page.
    context.defaultRoot = parser.isSet(QStringLiteral("target"))
        ? parser.value(QStringLiteral("target"))
        : defaultInstallRoot(allUsers);
    context.places = places;
    context.programDir = programDir;
    context.setupProgram = QCoreApplication::applicationFilePath();
    // Empty unless the option was given; per the installer's options, an empty password makes a
    // random one.
    context.adminPassword = parser.value(QStringLiteral("admin-password"));
    SetupWizard wizard(context);
    wizard.show();
    // Returns when the wizard window closes; the exit code then follows the install result the
    // wizard holds.
    app.exec();
    return wizard.result().ok ? 0 : 1;
}

int installUnattended(const QCommandLineParser &parser, bool allUsers, const DesktopPlaces &places,
    const QString &programDir)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Unlike the wizard, the unattended form has no default root, so a missing --target is a usage
    // error with exit code 2.
    if (!parser.isSet(QStringLiteral("target"))) {
        err << "usage: lectorasetup [--unattended --target DIR [--admin-password P]]\n";
        return 2;
    }
    InstallOptions options;
    options.target = parser.value(QStringLiteral("target"));
    options.adminPassword = parser.value(QStringLiteral("admin-password"));
    options.programDir = programDir;
    options.setupProgram = QCoreApplication::applicationFilePath();
    // Always set, because the option carries a default value.
    options.menuFolder = parser.value(QStringLiteral("menu-folder"));
    options.places = places;
    options.sharedGroup = allUsers ? kOperatorsGroup : QString();
    const InstallResult result = installTree(options);
    if (!result.ok) {
        err << "lectorasetup: " << result.error << "\n";
        return 1;
    }
    for (const QString &note : result.notes)
        out << note << "\n";
    // The same test as SetupWizard::missesDesktopShortcut: menu entries were asked for, but this
    // user has no desktop folder.
    if (!allUsers && !places.isEmpty() && places.desktop.isEmpty())
        out << "no desktop shortcut: this user has no desktop folder (xdg-user-dir DESKTOP)\n";
    out << "installed in " << options.target << "\n";
    out << "super user: " << result.adminCode << "\n";
    // An empty password means an existing library was kept, so its password is reported as
    // unchanged.
    if (!result.adminPassword.isEmpty())
        out << "password: " << result.adminPassword << "\n";
    else
        out << "password: unchanged\n";
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The unattended forms need no display.
    bool unattended = false;
    // The option is looked for in the raw argv before the application exists, because the platform
    // plugin is chosen when the application object is built. Only the exact spelling
    // "--unattended" counts here.
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--unattended")
            unattended = true;
    if (unattended)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    LectoraApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lectorasetup"));
    QApplication::setApplicationDisplayName(kSetupTitle);
    QApplication::setWindowIcon(programIcon());
    installChineseQtTexts();

    QCommandLineParser parser;
    addOptions(parser);
    // QCommandLineParser::process exits the program itself on --help or on unknown options.
    parser.process(app);
    const QString programDir = QCoreApplication::applicationDirPath();
    // Removal is decided before the all-users check, so an uninstall never creates the operators'
    // group.
    if (parser.isSet(QStringLiteral("uninstall"))
        || QFileInfo(QCoreApplication::applicationFilePath()).fileName()
            == QLatin1String("uninstall"))
        return uninstall(parser, programDir);

    // An interactive run as root (euid 0) installs for all users by itself, but an unattended run
    // as root does so only with --all-users.
    const bool allUsers = parser.isSet(QStringLiteral("all-users"))
        || (!parser.isSet(QStringLiteral("unattended")) && ::geteuid() == 0);
    if (allUsers) {
        // The group must exist before any data folder is given to it, so a failure here stops
        // before anything is installed.
        const QString error = ensureOperatorsGroup();
        if (!error.isEmpty()) {
            QTextStream(stderr) << "lectorasetup: " << error << "\n";
            return 1;
        }
    }
    // --no-shortcuts gives empty places, which the installer takes as no menu entries, icons or
    // desktop shortcut.
    const DesktopPlaces places = parser.isSet(QStringLiteral("no-shortcuts"))
        ? DesktopPlaces()
        : (allUsers ? placesForAllUsers() : placesForUser());
    if (!parser.isSet(QStringLiteral("unattended")))
        return runWizard(app, parser, allUsers, places, programDir);
    return installUnattended(parser, allUsers, places, programDir);
}
