// Circulation by class and loans by reader type on a library with many loans, each beside
// the equivalent single GROUP BY statement run by the sqlite3 shell on the same file:
//   statistics_bench [--db FILE] [--titles N] [--loans N] [--rounds N]
// Builds the sample library in FILE (a temporary file by default; an existing FILE is
// reused), tops the loans up to --loans over seven years, counts one year, and prints one
// JSON line per figure.
#include "bench_library.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/library_database.h"
#include "platform/sql_query.h"
#include "sqlite_floor.h"
#include "statistics/circulation_statistics.h"
#include "statistics/reader_loan_statistics.h"

#include <QCoreApplication>
#include <QTextStream>

#include <functional>

using namespace lectora;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const BenchCommandLine options(app,
        { titlesOption(QStringLiteral("20000")),
            { QStringLiteral("loans"), QStringLiteral("Loans."), QStringLiteral("5000000") },
            roundsOption(QStringLiteral("3"), QStringLiteral("Runs of each count.")) });
    const qint64 loans = options.number(QStringLiteral("loans"));
    const QString file = options.libraryFile();
    QTextStream out(stdout);

    try {
        QSqlDatabase db = openBenchLibrary(
            kTsg, file, SampleLibrarySize { options.titles() }, [&](QSqlDatabase db) {
                // More loans like the generated ones, spread over 2020 to 2026.
                const qint64 base
                    = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT")).toLongLong();
                execSql(db,
                    QStringLiteral(
                        "INSERT INTO TSG_TSLT (ZJNO, READNAME, READLX, BMNAME, TXMBH, TITLE, "
                        "SSH, TSFLH, JSDATE, HSDATE, HSBJ) "
                        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE "
                        "i < ?) "
                        "SELECT l.ZJNO, l.READNAME, l.READLX, l.BMNAME, l.TXMBH, l.TITLE, "
                        "l.SSH, l.TSFLH, date('2020-01-01', '+' || (n.i % 2500) || ' days'), "
                        "date('2020-01-01', '+' || (n.i % 2500 + 30) || ' days'), n.i % 3 <> 0 "
                        "FROM n JOIN TSG_TSLT l ON l.rowid = 1 + n.i % ?"),
                    { qMax<qint64>(0, loans - base) - 1, qMax<qint64>(1, base) });
            });
        attachDatabase(db, options.temporaryPath(QStringLiteral("tsgtmp.sqlite")), kTsgTmp);
        const qint64 loanCount
            = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT")).toLongLong();
        const StatPeriod period { QDate(2023, 1, 1), QDate(2023, 12, 31) };
        const QString from = QStringLiteral("'2023-01-01'");
        const QString to = QStringLiteral("'2023-12-31'");

        auto measure
            = [&](const QString &name, const QString &floorSql, const std::function<int()> &ours) {
                  FigureLine(name)
                      .number(QStringLiteral("loans"), loanCount)
                      .besideShell(timeBesideShell(options.rounds(), file, floorSql, ours))
                      .print();
              };

        measure(QStringLiteral("circulation_by_class"),
            QStringLiteral("SELECT CASE WHEN substr(SSH,1,1)='T' OR substr(SSH,1,2)='KT' THEN "
                           "substr(SSH,1,2) ELSE substr(SSH,1,1) END G, "
                           "SUM(JSDATE>=%1 AND JSDATE<=%2), SUM(HSDATE>=%1 AND HSDATE<=%2 AND "
                           "HSBJ=1) FROM TSG_TSLT WHERE (JSDATE>=%1 AND JSDATE<=%2) OR "
                           "(HSDATE>=%1 AND HSDATE<=%2 AND HSBJ=1) GROUP BY G")
                .arg(from, to),
            [&] { return int(circulationGroups(db, period).size()); });
        // The program's own statement: a hand-written one without its "+" takes another plan.
        const BuiltStatement byReaderType
            = readerLoanCountStatement(period, readerLoanGroupings().first(), {});
        measure(QStringLiteral("loans_by_reader_type"),
            inlined(byReaderType.sql, byReaderType.values), [&] {
                return int(readerLoanRows(db, period, readerLoanGroupings().first(), {}).size());
            });
    } catch (const DbError &error) {
        out << "error: " << error.text() << "\n";
        return 1;
    }
    return 0;
}
