// The holdings search (its first screen, and its last record by ">|") and a count by
// class on a large library, each beside the same
// statement run by the sqlite3 shell on the same file (the floor):
//   holdings_bench [--db FILE] [--titles N] [--copies N] [--rounds N] [--title TEXT]
// Builds the sample library in FILE (a temporary file by default; an existing FILE is
// reused), tops the copies up to --copies, and prints one JSON line per figure.
#include "bench_library.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/interaction.h"
#include "platform/library_database.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/record_navigator.h"
#include "shell/settings.h"
#include "shell/sort_order.h"
#include "sqlite_floor.h"
#include "statistics/holdings_search.h"
#include "statistics/holdings_search_dialogs.h"
#include "statistics/holdings_search_window.h"
#include "statistics/statistics_frame.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTextStream>

#include <algorithm>

using namespace lectora;

namespace {

// The operator at the conditions dialog: types a part of a title, picks "模糊" and
// confirms.
class TypedConditions : public Interaction
{
public:
    explicit TypedConditions(const QString &title)
        : m_title(title)
    { }
    QMessageBox::StandardButton message(QWidget *, const QString &, const QString &text,
        MessageIcon, QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        throw DbError(EngineError::General, QStringLiteral("unexpected message: ") + text);
    }
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    int exec(QDialog &dialog) override
    {
        auto *conditions = qobject_cast<HoldingsSearchConditionsDialog *>(&dialog);
        if (!conditions)
            return QDialog::Rejected;
        conditions->Editsm->setText(m_title);
        conditions->RadioFuzzy->setChecked(true);
        return QDialog::Accepted;
    }

private:
    QString m_title;
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const BenchCommandLine options(app,
        { titlesOption(QStringLiteral("200000")),
            { QStringLiteral("copies"), QStringLiteral("Copies."), QStringLiteral("1000000") },
            roundsOption(QStringLiteral("5")),
            { QStringLiteral("title"), QStringLiteral("Part of a title searched for."),
                QStringLiteral("数据") } });
    const int titles = options.titles();
    const qint64 copies = options.number(QStringLiteral("copies"));
    const int rounds = options.rounds();
    const QString file = options.libraryFile();
    QTextStream out(stdout);

    try {
        QSqlDatabase db
            = openBenchLibrary(kTsg, file, SampleLibrarySize { titles }, [&](QSqlDatabase db) {
                  // More copies of the same titles, up to the size asked for.
                  execSql(db,
                      QStringLiteral("INSERT INTO TSG_TXM (SJHRK, XH, TXMBH, JCYES) "
                                     "SELECT SJHRK, XH + 10, 'B' || printf('%014d', rowid), 0 FROM "
                                     "TSG_TXM LIMIT MAX(0, ? - (SELECT COUNT(*) FROM TSG_TXM))"),
                      { copies });
              });
        attachDatabase(db, options.temporaryPath(QStringLiteral("tsgtmp.sqlite")), kTsgTmp);
        const int copyCount = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_TXM")).toInt();
        // The library's own size: an existing file may hold more than --titles made.
        const int titleCount = scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_TSGC")).toInt();
        // Rows well inside the catalogue; on a small library, its middle (an empty
        // value would leave the search without a condition).
        const QString someIsbn = scalar(db,
            QStringLiteral(
                "SELECT ISBN FROM TSG_TSGC WHERE ISBN IS NOT NULL ORDER BY rowid LIMIT 1 "
                "OFFSET MIN(1000, (SELECT COUNT(ISBN) FROM TSG_TSGC) / 2)"))
                                     .toString();
        const QString someCall = scalar(db,
            QStringLiteral("SELECT SSH FROM TSG_TSGC WHERE SSH IS NOT NULL ORDER BY rowid LIMIT 1 "
                           "OFFSET MIN(2000, (SELECT COUNT(SSH) FROM TSG_TSGC) / 2)"))
                                     .toString();

        auto measure = [&](const QString &name, const BuiltStatement &statement,
                           const std::function<int()> &ours) {
            FigureLine(name)
                .number(QStringLiteral("titles"), titleCount)
                .number(QStringLiteral("copies"), copyCount)
                .besideShell(
                    timeBesideShell(rounds, file, inlined(statement.sql, statement.values), ours))
                .print();
        };
        auto stepAll = [&](const BuiltStatement &s) {
            return [&db, s] {
                QSqlQuery q = execSql(db, s.sql, s.values);
                int n = 0;
                while (q.next()) {
                    q.value(QStringLiteral("SYS"));
                    ++n;
                }
                return n;
            };
        };

        HoldingsConditions contains;
        contains.title = options.text(QStringLiteral("title"));
        contains.exact = false;
        // The first screen as the operator waits for it: "查询" in the search window, the
        // conditions confirmed, the list read in the order he once chose (kept in the
        // settings, by title), its rows painted and the count in the status bar. The
        // floor runs the same ordered statement for the rows the grid reads first, and
        // the count, in one sqlite3 session.
        AppState state;
        state.PubDir = options.temporaryFolder() + QLatin1Char('/');
        state.BarcodeLength = 15;
        const SortOrder byTitle = buildSortOrder({ SortEntry { QStringLiteral("正题名") } },
            sortFieldsOf(db, QStringLiteral("TSG_TSGC")));
        if (byTitle.clause.isEmpty())
            throw DbError(EngineError::General, QStringLiteral("no title in the sort fields"));
        WritePubIniString(state.PubDir, kSettingsFileName, QStringLiteral("Formtsgtscx"),
            QStringLiteral("OrderLine"), byTitle.clause);
        WritePubIniString(state.PubDir, kSettingsFileName, QStringLiteral("Formtsgtscx"),
            QStringLiteral("OrderText"), byTitle.text);
        const BuiltStatement containsSearch
            = holdingsSearchStatement(*holdingsCondition(contains), byTitle.clause);
        TypedConditions typed(contains.title);
        Interaction::install(&typed);
        HoldingsSearchMemory memory;
        HoldingsSearchWindow window(state, db, memory);
        window.resize(1000, 700);
        window.show();
        QApplication::processEvents();
        int firstRows = 0;
        measure(QStringLiteral("holdings_title_contains_first_screen"),
            { containsSearch.sql + QStringLiteral(" LIMIT 256; SELECT COUNT(*) FROM (")
                    + containsSearch.sql + QLatin1Char(')'),
                containsSearch.values + containsSearch.values },
            [&] {
                window.search();
                QApplication::processEvents();
                window.DBGrid1->viewport()->grab();
                firstRows = window.browseModel()->rowCount();
                return window.StatusBar1[2]->text().mid(4).chopped(1).toInt();
            });
        // "last" after the search: the grid's current row on the result's last record.
        // The floor reads the whole ordered result.
        measure(QStringLiteral("holdings_title_contains_last"), containsSearch, [&] {
            window.search();
            QApplication::processEvents();
            window.Navigator->go(RecordNavigator::Last);
            window.DBGrid1->viewport()->grab();
            return window.DBGrid1->currentIndex().row() + 1;
        });
        Interaction::install(nullptr);
        if (firstRows == 0)
            throw DbError(EngineError::General, QStringLiteral("the search found nothing"));
        measure(QStringLiteral("holdings_title_contains_every_row"), containsSearch,
            stepAll(containsSearch));

        HoldingsConditions byNumbers;
        byNumbers.isbn = someIsbn;
        const BuiltStatement isbnSearch
            = holdingsSearchStatement(*holdingsCondition(byNumbers), {});
        measure(QStringLiteral("holdings_isbn"), isbnSearch, stepAll(isbnSearch));
        HoldingsConditions byCall;
        byCall.callNumber = someCall;
        const BuiltStatement callSearch = holdingsSearchStatement(*holdingsCondition(byCall), {});
        measure(QStringLiteral("holdings_call_number"), callSearch, stepAll(callSearch));

        StatFrameConfig config;
        StatSourceRows sourceRows;
        sourceRows.source = [](const std::optional<StatPeriod> &) {
            return BuiltStatement { QStringLiteral("SELECT FLH, HDFS, SUM(FBS) AS CS FROM TSG_TSGC "
                                                   "GROUP BY FLH, HDFS ORDER BY FLH"),
                {} };
        };
        sourceRows.accumulate = [](StatGroup &g, const QSqlRecord &row) {
            const qint64 cs = row.value(QStringLiteral("CS")).toLongLong();
            g.n[0] += fenFromField(row.value(QStringLiteral("HDFS"))) * cs;
            g.n[1] += 1;
            g.n[2] += cs;
        };
        config.rowSource = sourceRows;
        config.measureKinds.money[0] = true;
        StatResultTable table(db, config.resultColumns);
        measure(QStringLiteral("holdings_count_by_class"), sourceRows.source({}),
            [&] { return int(runStatistic(db, config, std::nullopt, table).size()); });
    } catch (const DbError &error) {
        out << "error: " << error.text() << "\n";
        return 1;
    }
    return 0;
}
