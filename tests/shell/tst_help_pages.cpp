#include "test_paths.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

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
};

QTEST_GUILESS_MAIN(TestHelpPages)
#include "tst_help_pages.moc"
