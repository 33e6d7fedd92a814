// The periodical and article searches on a large library, each beside the same statement
// run by the sqlite3 shell on the same file (the floor):
//   periodical_bench [--db FILE] [--titles N] [--volumes N] [--articles N] [--rounds N]
// Fills the periodical tables of FILE (a temporary file by default; an existing FILE is
// reused) and prints one JSON line per figure.
#include "peak_memory.h"
#include "periodicals/article_index.h"
#include "periodicals/periodical_search_window.h"
#include "platform/database.h"
#include "platform/library_database.h"
#include "sqlite_floor.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace lectora;
using namespace lectora::periodicals;

namespace {

// Titles, their bound volumes and their articles, made by the engine itself. Subject
// words come from a list of 500, one article in 1000 carries the rare "量子纠缠".
void fill(QSqlDatabase db, int titles, int volumes, int articles)
{
    Transaction transaction(db);
    execSql(db,
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO TSG_QKBM (RKSJH, TITLE, SKH, ISSN, ZRZ, DGYEAR, BMRQ) "
            "SELECT 'RK' || i, '期刊' || i, 'Z' || (i % 90) || '/' || i, "
            "printf('%04d-%04d', i / 10000, i % 10000), '编辑部' || (i % 700), 2025, "
            "'2025-01-01' FROM n"),
        { titles });
    execSql(db,
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO TSG_QKBIND (BINDBH, RKSJH, HDXH, NF, JH, QH, DGDJ) "
            "SELECT printf('%015d', i), 'RK' || (1 + i % ?), 1 + i / ?, '2025', "
            "'1', '1-6', 30.0 FROM n"),
        { volumes, titles, titles });
    execSql(db,
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO TSG_QKZTC (SJH, RKSJH, TITLE, SKH, DGYEAR, QKNO, WZPM, WZZTC) "
            "SELECT 'A' || i, 'RK' || (1 + i % ?), '期刊' || (1 + i % ?), "
            "'Z' || ((1 + i % ?) % 90), 2025, '' || (i % 24), '文章' || i, "
            "CASE WHEN i % 1000 = 7 THEN '量子纠缠' "
            "ELSE '主题' || (i % 500) || ' 图书馆' END FROM n"),
        { articles, titles, titles, titles });
    transaction.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("db"), QStringLiteral("Library file (made when missing)."),
        QStringLiteral("file") });
    parser.addOption({ QStringLiteral("titles"), QStringLiteral("Periodical titles."),
        QStringLiteral("n"), QStringLiteral("20000") });
    parser.addOption({ QStringLiteral("volumes"), QStringLiteral("Bound volumes."),
        QStringLiteral("n"), QStringLiteral("200000") });
    parser.addOption({ QStringLiteral("articles"), QStringLiteral("Articles."), QStringLiteral("n"),
        QStringLiteral("1000000") });
    parser.addOption({ QStringLiteral("rounds"), QStringLiteral("Runs of each statement."),
        QStringLiteral("n"), QStringLiteral("5") });
    parser.process(app);
    const int titles = parser.value(QStringLiteral("titles")).toInt();
    const int volumes = parser.value(QStringLiteral("volumes")).toInt();
    const int articles = parser.value(QStringLiteral("articles")).toInt();
    const int rounds = qMax(1, parser.value(QStringLiteral("rounds")).toInt());
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    QTextStream out(stdout);

    QTemporaryDir dir;
    QString file = parser.value(QStringLiteral("db"));
    if (file.isEmpty())
        file = dir.filePath(QStringLiteral("tsg.sqlite"));
    try {
        const bool exists = QFile::exists(file);
        QSqlDatabase db = openDatabaseFile(kTsg, file, true);
        if (!exists) {
            createLibraryDatabase(db, QStringLiteral("bench"));
            fill(db, titles, volumes, articles);
        }
        auto measure = [&](const QString &name, const QString &sql, const QVariantList &values,
                           const std::function<int()> &ours) {
            QList<double> oursMs, floorMs;
            int rows = 0;
            for (int r = 0; r < rounds; ++r) {
                QElapsedTimer t;
                t.start();
                rows = ours();
                oursMs << double(t.nsecsElapsed()) / 1e6;
                if (!sqlite3.isEmpty())
                    floorMs << shellMs(sqlite3, file, inlined(sql, values));
            }
            out << QStringLiteral("{\"name\":\"%1\",\"titles\":%2,\"volumes\":%3,\"articles\":%4,"
                                  "\"rows\":%5,\"median_ms\":%6,\"sqlite3_median_ms\":%7,"
                                  "\"peak_kb\":%8}\n")
                       .arg(name)
                       .arg(titles)
                       .arg(volumes)
                       .arg(articles)
                       .arg(rows)
                       .arg(median(oursMs), 0, 'f', 1)
                       .arg(floorMs.isEmpty() ? -1.0 : median(floorMs), 0, 'f', 1)
                       .arg(peakKb());
            out.flush();
        };

        ArticleSearchTexts word;
        word.WZZTC = QStringLiteral("量子纠缠");
        word.containing = true;
        const TitleSearchCondition contains = articleCondition(word);
        measure(QStringLiteral("article_subject_contains"),
            QStringLiteral("SELECT * FROM TSG_QKZTC WHERE ") + contains.where, contains.values,
            [&] {
                QSqlQueryModel model;
                searchArticles(db, contains, &model);
                return model.rowCount();
            });

        TitleSearchTexts subject;
        subject.subjectWord = QStringLiteral("量子纠缠");
        const TitleSearchCondition byWord = periodicalTitleCondition(subject);
        measure(QStringLiteral("periodical_by_subject_word"), periodicalSearchStatement(byWord),
            byWord.values, [&] {
                QSqlQuery q = execSql(db, periodicalSearchStatement(byWord), byWord.values);
                int n = 0;
                while (q.next())
                    ++n;
                return n;
            });

        TitleSearchTexts title;
        title.TITLE = QStringLiteral("期刊1999");
        title.containing = true;
        const TitleSearchCondition byTitle = periodicalTitleCondition(title);
        measure(QStringLiteral("periodical_title_contains"), periodicalSearchStatement(byTitle),
            byTitle.values, [&] {
                QSqlQuery q = execSql(db, periodicalSearchStatement(byTitle), byTitle.values);
                int n = 0;
                while (q.next())
                    ++n;
                return n;
            });

        measure(QStringLiteral("periodical_holdings"), periodicalHoldingsStatement(),
            { QStringLiteral("RK77") }, [&] {
                QSqlQuery q
                    = execSql(db, periodicalHoldingsStatement(), { QStringLiteral("RK77") });
                int n = 0;
                while (q.next())
                    ++n;
                return n;
            });
    } catch (const DbError &error) {
        QTextStream(stderr) << error.text() << '\n';
        return 1;
    }
    return 0;
}
