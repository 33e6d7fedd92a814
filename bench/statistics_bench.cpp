// Circulation by class and loans by reader type on a library with many loans, each beside
// the equivalent single GROUP BY statement run by the sqlite3 shell on the same file:
//   statistics_bench [--db FILE] [--titles N] [--loans N] [--rounds N]
// Builds the sample library in FILE (a temporary file by default; an existing FILE is
// reused), tops the loans up to --loans over seven years, counts one year, and prints one
// JSON line per figure.
#include "peak_memory.h"
#include "platform/database.h"
#include "platform/library_database.h"
#include "sample_library.h"
#include "sqlite_floor.h"
#include "statistics/circulation_statistics.h"
#include "statistics/reader_loan_statistics.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

using namespace lectora;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("db"), QStringLiteral("Library file (made when missing)."),
        QStringLiteral("file") });
    parser.addOption({ QStringLiteral("titles"), QStringLiteral("Titles."), QStringLiteral("n"),
        QStringLiteral("20000") });
    parser.addOption({ QStringLiteral("loans"), QStringLiteral("Loans."), QStringLiteral("n"),
        QStringLiteral("5000000") });
    parser.addOption({ QStringLiteral("rounds"), QStringLiteral("Runs of each count."),
        QStringLiteral("n"), QStringLiteral("3") });
    parser.process(app);
    const int titles = parser.value(QStringLiteral("titles")).toInt();
    const int loans = parser.value(QStringLiteral("loans")).toInt();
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
            generateSampleLibrary(db, SampleLibrarySize { titles });
            // More loans like the generated ones, spread over 2020 to 2026.
            const int base = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT")).toInt();
            execSql(db,
                QStringLiteral(
                    "INSERT INTO TSG_TSLT (ZJNO, READNAME, READLX, BMNAME, TXMBH, TITLE, SSH, "
                    "TSFLH, JSDATE, HSDATE, HSBJ) "
                    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                    "SELECT l.ZJNO, l.READNAME, l.READLX, l.BMNAME, l.TXMBH, l.TITLE, l.SSH, "
                    "l.TSFLH, date('2020-01-01', '+' || (n.i % 2500) || ' days'), "
                    "date('2020-01-01', '+' || (n.i % 2500 + 30) || ' days'), n.i % 3 <> 0 "
                    "FROM n JOIN TSG_TSLT l ON l.rowid = 1 + n.i % ?"),
                { qMax(0, loans - base) - 1, qMax(1, base) });
        }
        attachDatabase(db, dir.filePath(QStringLiteral("tsgtmp.sqlite")), kTsgTmp);
        const qint64 loanCount
            = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT")).toLongLong();
        const StatPeriod period { QDate(2023, 1, 1), QDate(2023, 12, 31) };
        const QString from = QStringLiteral("'2023-01-01'");
        const QString to = QStringLiteral("'2023-12-31'");

        auto measure = [&](const QString &name, const QString &floorSql,
                           const std::function<int()> &ours) {
            QList<double> oursMs, floorMs;
            int rows = 0;
            for (int r = 0; r < rounds; ++r) {
                QElapsedTimer t;
                t.start();
                rows = ours();
                oursMs << double(t.nsecsElapsed()) / 1e6;
                if (!sqlite3.isEmpty())
                    floorMs << shellMs(sqlite3, file, floorSql);
            }
            out << QStringLiteral("{\"name\":\"%1\",\"loans\":%2,\"rows\":%3,\"median_ms\":%4,"
                                  "\"sqlite3_median_ms\":%5,\"peak_kb\":%6}\n")
                       .arg(name)
                       .arg(loanCount)
                       .arg(rows)
                       .arg(median(oursMs), 0, 'f', 1)
                       .arg(floorMs.isEmpty() ? -1.0 : median(floorMs), 0, 'f', 1)
                       .arg(peakKb());
            out.flush();
        };

        measure(QStringLiteral("circulation_by_class"),
            QStringLiteral("SELECT CASE WHEN substr(SSH,1,1)='T' OR substr(SSH,1,2)='KT' THEN "
                           "substr(SSH,1,2) ELSE substr(SSH,1,1) END G, "
                           "SUM(JSDATE>=%1 AND JSDATE<=%2), SUM(HSDATE>=%1 AND HSDATE<=%2 AND "
                           "HSBJ=1) FROM TSG_TSLT WHERE (JSDATE>=%1 AND JSDATE<=%2) OR "
                           "(HSDATE>=%1 AND HSDATE<=%2 AND HSBJ=1) GROUP BY G")
                .arg(from, to),
            [&] { return int(circulationGroups(db, period).size()); });
        measure(QStringLiteral("loans_by_reader_type"),
            QStringLiteral("SELECT READLX, COUNT(TXMBH), SUM(HSBJ=0), SUM(HSBJ=1) FROM TSG_TSLT "
                           "WHERE JSDATE>=%1 AND HSDATE<=%2 GROUP BY READLX")
                .arg(from, to),
            [&] {
                return int(readerLoanRows(db, period, readerLoanGroupings().first(), {}).size());
            });
    } catch (const DbError &error) {
        out << "error: " << error.text() << "\n";
        return 1;
    }
    return 0;
}
