/*
 * Tests of the desktop integration written by setup: desktopExecArgument's quoting of the program
 * path for an Exec line, and writeDesktopEntries' whole set of entries, menu file and icons. The
 * second test writes into a temporary folder laid out by placesBelow, runs desktop-file-validate
 * over every .desktop and .directory file the install log records, then reads the files back to
 * check key lines, the entries the menu lists and the icon sizes.
 */
#include "setup/desktop_entries.h"
#include "setup/install_log.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace lectora;

namespace {

DesktopPlaces placesBelow(const QString &dir)
{
    // The order must follow DesktopPlaces' fields as used below: applications, directories, menus,
    // icons, desktop.
    return { dir + QStringLiteral("/share/applications"),
        dir + QStringLiteral("/share/desktop-directories"),
        dir + QStringLiteral("/config/menus/applications-merged"),
        dir + QStringLiteral("/share/icons/hicolor"), dir + QStringLiteral("/Desktop") };
}

QString readText(const QString &file)
{
    QFile f(file);
    // A file that cannot be opened reads as empty text, so the contains checks on it fail rather
    // than crash.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestDesktopEntries : public QObject
{
    Q_OBJECT

private slots:
    void execArgument_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("written");
        // The path is always enclosed in double quotes, even without a space.
        QTest::newRow("plain") << "/opt/lectora/BIN/lectora"
                               << "\"/opt/lectora/BIN/lectora\"";
        QTest::newRow("space") << "/home/a b/lectora"
                               << "\"/home/a b/lectora\"";
        // Reserved inside quotes: escaped with a backslash, which the string value
        // escapes once more.
        QTest::newRow("quote and dollar") << "/x/\"$HOME\""
                                          << "\"/x/\\\\\"\\\\$HOME\\\\\"\"";
        // Each backslash is doubled for the Exec quoting and doubled again for the string value,
        // giving four; the backquote gets its escape doubled the same way.
        QTest::newRow("backslash and backquote") << "/x/a\\b`c"
                                                 << "\"/x/a\\\\\\\\b\\\\`c\"";
        // A single % would start a field code, so it is doubled.
        QTest::newRow("percent is no field code") << "/x/100%/lectora"
                                                  << "\"/x/100%%/lectora\"";
    }
    void execArgument()
    {
        QFETCH(QString, path);
        QFETCH(QString, written);
        QCOMPARE(desktopExecArgument(path), written);
    }

    // The entries of an installation whose root holds every character an Exec line
    // reserves pass the validator, and the menu file lists them.
    void entriesPassTheValidator()
    {
        LECTORA_REQUIRE_TOOLS("desktop-file-validate");
        const QString validator = test::outsideTool(QStringLiteral("desktop-file-validate"));
        QTemporaryDir dir;
        // The root holds a space, double quotes, a dollar sign and a percent sign, every kind of
        // character the Exec argument has to escape.
        const QString root = dir.filePath(QStringLiteral("图书馆 \"$1\" 100%"));
        const DesktopPlaces places = placesBelow(dir.path());
        InstallLog log;
        // An empty string means no error.
        QCOMPARE(writeDesktopEntries(root, QStringLiteral("Vantry软件"), places, log), QString());

        const QString id = desktopEntryId(root);
        QStringList entries;
        for (const InstallLog::Entry &entry : log.entries()) {
            QVERIFY2(QFileInfo::exists(entry.path), qPrintable(entry.path));
            if (entry.kind == InstallLog::Kind::Folder)
                continue; // the menus and icon folders made for them
            QCOMPARE(entry.kind, InstallLog::Kind::File);
            // Every file the log records begins with the entry id of this root.
            QVERIFY2(QFileInfo(entry.path).fileName().startsWith(id), qPrintable(entry.path));
            if (entry.path.endsWith(QLatin1String(".desktop"))
                || entry.path.endsWith(QLatin1String(".directory")))
                entries << entry.path;
        }
        QCOMPARE(entries.size(), 7); // four in the menu, two folders, one on the desktop
        QProcess run;
        run.start(validator, entries);
        QVERIFY(run.waitForFinished());
        // The validator's own output is shown on failure.
        QVERIFY2(run.exitCode() == 0, run.readAllStandardOutput().constData());

        const QString program
            = readText(places.applications + QLatin1Char('/') + id + QStringLiteral(".desktop"));
        QVERIFY(program.contains(QStringLiteral("Name=图书馆管理系统\n")));
        QVERIFY(program.contains(QStringLiteral("Icon=%1\n").arg(id)));
        QVERIFY(
            program.contains(QStringLiteral("Exec=%1\n")
                                 .arg(desktopExecArgument(root + QStringLiteral("/BIN/lectora")))));
        // The desktop launcher must be executable.
        QVERIFY(QFileInfo(places.desktop + QLatin1Char('/') + id + QStringLiteral(".desktop"))
                    .isExecutable());
        QVERIFY(readText(places.directories + QLatin1Char('/') + id + QStringLiteral(".directory"))
                    .contains(QStringLiteral("Name=Vantry软件\n")));

        QXmlStreamReader menu(
            readText(places.menus + QLatin1Char('/') + id + QStringLiteral(".menu")));
        QStringList included;
        // Collects the text of every Filename element, in document order.
        while (!menu.atEnd())
            if (menu.readNext() == QXmlStreamReader::StartElement
                && menu.name() == QLatin1String("Filename"))
                included << menu.readElementText();
        QVERIFY2(!menu.hasError(), qPrintable(menu.errorString()));
        QCOMPARE(included,
            QStringList({ id + QStringLiteral(".desktop"), id + QStringLiteral("-help.desktop"),
                id + QStringLiteral("-uninstall.desktop"),
                id + QStringLiteral("-uninstall-library.desktop") }));

        // One PNG per size, each exactly that many pixels square.
        for (int size : { 16, 32, 48, 128 }) {
            const QImage icon(places.icons + QStringLiteral("/%1x%1/apps/").arg(size) + id
                + QStringLiteral(".png"));
            QCOMPARE(icon.size(), QSize(size, size));
        }
    }
};

QTEST_MAIN(TestDesktopEntries)
#include "tst_desktop_entries.moc"
