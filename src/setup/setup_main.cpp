#include "installation.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

using namespace lectora;

int main(int argc, char *argv[])
{
    // The unattended form needs no display.
    bool unattended = false;
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--unattended")
            unattended = true;
    if (unattended)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lectorasetup"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Installs lectora, its start data and a sample library."));
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("unattended"), QStringLiteral("Install without asking.") });
    parser.addOption({ QStringLiteral("target"), QStringLiteral("Installation folder."),
        QStringLiteral("dir") });
    parser.addOption({ QStringLiteral("admin-password"),
        QStringLiteral("Password of the super user (at most 6 characters)."),
        QStringLiteral("password") });
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!parser.isSet(QStringLiteral("unattended")) || !parser.isSet(QStringLiteral("target"))) {
        err << "usage: lectorasetup --unattended --target DIR [--admin-password P]\n";
        return 2;
    }

    InstallOptions options;
    options.target = parser.value(QStringLiteral("target"));
    options.adminPassword = parser.value(QStringLiteral("admin-password"));
    options.programDir = QCoreApplication::applicationDirPath();
    const InstallResult result = installTree(options);
    if (!result.ok) {
        err << "lectorasetup: " << result.error << "\n";
        return 1;
    }
    for (const QString &note : result.notes)
        out << note << "\n";
    out << "installed in " << options.target << "\n";
    out << "super user: " << result.adminCode << "\n";
    if (!result.adminPassword.isEmpty())
        out << "password: " << result.adminPassword << "\n";
    else
        out << "password: unchanged\n";
    return 0;
}
