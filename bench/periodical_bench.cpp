// The periodical and article searches on a large library, each beside the same statement
// run by the sqlite3 shell on the same file (the floor):
//   periodical_bench [--db FILE] [--titles N] [--volumes N] [--articles N] [--rounds N]
// Fills the periodical tables of FILE (a temporary file by default; an existing FILE is
// reused) and prints one JSON line per figure.
#include "bench_library.h"
#include "periodicals/article_index.h"
#include "periodicals/periodical_search_window.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/library_database.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "sqlite_floor.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTextStream>

using namespace lectora;
using namespace lectora::periodicals;

namespace {

// Titles, their bound volumes and their articles, made by the engine itself. Subject
// words come from a list of 500, one article in 1000 carries the rare "量子纠缠".
void fill(QSqlDatabase db, int titles, int volumes, int articles)
{
    // All three tables are filled in one transaction. Recursive CTEs generate the numbers 1 to N
    // inside SQLite, so no row makes a round trip.
    Transaction transaction(db);
    // Title i gets key RKi. The ISSN splits i into two four-digit halves, so i = 12345 gives
    // 0001-2345. The 700 editorial offices repeat.
    execSql(db,
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO TSG_QKBM (RKSJH, TITLE, SKH, ISSN, ZRZ, DGYEAR, BMRQ) "
            "SELECT 'RK' || i, '期刊' || i, 'Z' || (i % 90) || '/' || i, "
            "printf('%04d-%04d', i / 10000, i % 10000), '编辑部' || (i % 700), 2025, "
            "'2025-01-01' FROM n"),
        { titles });
    // Volume i belongs to title RK(1 + i % titles), and HDXH is 1 + i / titles. With 20000 titles,
    // i = 20001 gives RK2 with HDXH 2. The bound values fill the placeholders in order: the count,
    // then titles twice.
    execSql(db,
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO TSG_QKBIND (BINDBH, RKSJH, HDXH, NF, JH, QH, DGDJ) "
            "SELECT printf('%015d', i), 'RK' || (1 + i % ?), 1 + i / ?, '2025', "
            "'1', '1-6', 30.0 FROM n"),
        { volumes, titles, titles });
    // Articles spread over the titles in the same way. The rare word falls where i % 1000 = 7,
    // such as 7, 1007 and 2007. Every other article gets one of 500 subjects, numbered 0 to 499,
    // followed by " 图书馆".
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
    // The defaults are 20000 titles, 200000 volumes, 1000000 articles and 5 rounds.
    const BenchCommandLine options(app,
        { titlesOption(QStringLiteral("20000"), QStringLiteral("Periodical titles.")),
            { QStringLiteral("volumes"), QStringLiteral("Bound volumes."),
                QStringLiteral("200000") },
            { QStringLiteral("articles"), QStringLiteral("Articles."), QStringLiteral("1000000") },
            roundsOption(QStringLiteral("5")) });
    const int titles = options.titles();
    const int volumes = int(options.number(QStringLiteral("volumes")));
    const int articles = int(options.number(QStringLiteral("articles")));
    const int rounds = options.rounds();
    const QString file = options.libraryFile();

    try {
        // The counts are captured by the fill callback handed to openBenchLibrary().
        QSqlDatabase db = openBenchLibrary(kTsg, file, std::nullopt,
            [&](QSqlDatabase db) { fill(db, titles, volumes, articles); });
        // Every figure line carries the three counts. timeBesideShell() times our callable against
        // the shell running the same statement with its values inlined, over the given number of
        // rounds. Each callable returns the number of rows it saw.
        auto measure = [&](const QString &name, const QString &sql, const QVariantList &values,
                           const std::function<int()> &ours) {
            FigureLine(name)
                .number(QStringLiteral("titles"), titles)
                .number(QStringLiteral("volumes"), volumes)
                .number(QStringLiteral("articles"), articles)
                .besideShell(timeBesideShell(rounds, file, inlined(sql, values), ours))
                .print();
        };

        // With the default million articles, one thousand of them carry this word.
        ArticleSearchTexts word;
        word.WZZTC = QStringLiteral("量子纠缠");
        word.containing = true;
        const TitleSearchCondition contains = articleCondition(word);
        // The shell statement is SELECT * with the condition's WHERE text, while ours goes through
        // searchArticles() into a model.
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
                // Every row is stepped through so that fetching costs ours what it costs the
                // shell. Only the count is kept.
                QSqlQuery q = execSql(db, periodicalSearchStatement(byWord), byWord.values);
                int n = 0;
                while (q.next())
                    ++n;
                return n;
            });

        TitleSearchTexts title;
        // With the default 20000 titles, the names that hold this text are 期刊1999 and 期刊19990 to
        // 期刊19999, eleven in all.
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

        // RK77 owns the volumes where i % titles = 76. With the defaults these are 76, 20076 and
        // so on up to 180076, ten volumes.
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
