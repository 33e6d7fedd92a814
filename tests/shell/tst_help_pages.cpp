#include "fake_launcher.h"
#include "shell/app_state.h"
#include "shell/help_pages.h"
#include "test_paths.h"
#include "test_tree.h"

#include <QApplication>
#include <QCursor>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {

// Every help context the program passes is a five-digit number from 90000 to 98999
// written in its sources (a window's own context, or a row of a table of windows).
QSet<int> helpContextsInSources()
{
    static const QRegularExpression number(QStringLiteral("\\b(9[0-8][0-9]{3})\\b"));
    QSet<int> contexts;
    QDirIterator it(lectora::test::sourceDir() + QStringLiteral("/src"), { "*.cpp", "*.h" },
        QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QLatin1String("/src/setup/")))
            continue; // the installer opens no help context
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = number.globalMatch(text); m.hasNext();)
            contexts << m.next().captured(1).toInt();
    }
    return contexts;
}

// A help folder as installed: the contents and the page of the initial parameters.
struct HelpFolder
{
    HelpFolder()
    {
        for (const char *name : { "index.html", "95001.html" })
            QFile::copy(QStringLiteral(":/data/help/") + QLatin1String(name),
                dir.filePath(QLatin1String(name)));
        state.HelpFile = dir.filePath(QStringLiteral("index.html"));
    }
    QString page(int context) const { return helpContextFile(state, context); }

    QTemporaryDir dir;
    AppState state;
};

HelpViewer *shownViewer()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *viewer = qobject_cast<HelpViewer *>(window); viewer && viewer->isVisible())
            return viewer;
    return nullptr;
}

} // namespace

class TestHelpPages : public QObject
{
    Q_OBJECT

private slots:
    // A context without a page would open the contents instead: every one has its own,
    // with a title.
    void everyContextHasItsPage()
    {
        const QSet<int> contexts = helpContextsInSources();
        QVERIFY2(contexts.size() > 50, "the walk found the windows' help contexts");
        QStringList missing;
        for (const int context : contexts) {
            QFile page(QStringLiteral(":/data/help/%1.html").arg(context));
            if (!page.open(QIODevice::ReadOnly)
                || !QString::fromUtf8(page.readAll()).contains(QLatin1String("<h1>")))
                missing << QString::number(context);
        }
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
    }

    // Links between the pages (the exchange-interface description from the maintenance
    // help) lead to pages that are installed.
    void linksLeadToPages()
    {
        static const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+)"));
        int links = 0;
        for (QDirIterator it(QStringLiteral(":/data/help"), QDir::Files); it.hasNext();) {
            QFile page(it.next());
            QVERIFY(page.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(page.readAll());
            for (auto m = link.globalMatch(text); m.hasNext(); ++links) {
                const QString target = m.next().captured(1);
                QVERIFY2(QFile::exists(QStringLiteral(":/data/help/") + target),
                    qPrintable(page.fileName() + QStringLiteral(" -> ") + target));
            }
        }
        QVERIFY(links > 0);
        QFile maintenance(QStringLiteral(":/data/help/95012.html"));
        QVERIFY(maintenance.open(QIODevice::ReadOnly));
        QVERIFY(maintenance.readAll().contains("href=\"exchange_interface.html\""));
    }

    void pageInTheProgramWhenNoBrowserTakesIt_data()
    {
        QTest::addColumn<QByteArray>("launcher");
        QTest::newRow("no launcher") << QByteArray();
        QTest::newRow("launcher without a browser") << QByteArray("exit 3");
        QTest::newRow("launcher killed") << QByteArray("kill -9 $$");
    }

    // The page opens in the program's own window, in Chinese, and its links are followed
    // there; nothing is asked.
    void pageInTheProgramWhenNoBrowserTakesIt()
    {
        QFETCH(QByteArray, launcher);
        ScriptedInteraction ui;
        HelpFolder help;
        FakeLauncher fake(launcher);
        ShowHelpContext(help.state, 95001);
        // Busy from the key until the page is up: the launcher's verdict takes a while.
        if (!launcher.isEmpty())
            QVERIFY(QApplication::overrideCursor()
                && QApplication::overrideCursor()->shape() == Qt::BusyCursor);
        QTRY_VERIFY(shownViewer());
        QVERIFY(!QApplication::overrideCursor());
        HelpViewer *viewer = shownViewer();
        const auto close = qScopeGuard([viewer] { delete viewer; });
        QCOMPARE(viewer->page(), help.page(95001));
        QCOMPARE(viewer->windowTitle(), QStringLiteral("帮助 - 初始化参数"));
        QVERIFY(viewer->TextBrowser->toPlainText().contains(QStringLiteral("图书馆名称")));
        QVERIFY(viewer->TextBrowser->hasFocus() || !QApplication::focusWidget());
        for (QPushButton *button : viewer->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("目录"))
                button->click();
        QCOMPARE(viewer->page(), help.state.HelpFile);
        viewer->TextBrowser->backward();
        QCOMPARE(viewer->page(), help.page(95001));
        // The next help goes to the same window.
        ShowHelpContents(help.state);
        QTRY_COMPARE(viewer->page(), help.state.HelpFile);
        QCOMPARE(ui.texts(), QStringList());
    }

    // A launcher that takes the page gets it as it is; the program shows nothing itself.
    void pageToTheBrowserThatTakesIt()
    {
        ScriptedInteraction ui;
        HelpFolder help;
        {
            FakeLauncher fake("printf '%s' \"$1\" > \"$LECTORA_LAUNCHED\"");
            ShowHelpContext(help.state, 95001);
            QTRY_COMPARE(fake.recorded(), help.page(95001));
        }
        QTest::qWait(300); // the launcher's end reaches the program
        QVERIFY(!shownViewer());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(ui.texts(), QStringList());
    }

    void missingPagesAreTold()
    {
        ScriptedInteraction ui;
        HelpFolder help;
        QFile::remove(help.state.HelpFile);
        FakeLauncher fake("exit 0");
        ShowHelpContext(help.state, 95002); // no page of its own, no contents either
        QCOMPARE(ui.texts(), QStringList { kMsgNoHelpPages });
        QVERIFY(!shownViewer());
    }
};

QTEST_MAIN(TestHelpPages)
#include "tst_help_pages.moc"
