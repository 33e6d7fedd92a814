// CNMARC exchange files: export, parse and import of synthetic catalogue records, beside
// yaz-marcdump reading the same file on the same machine.
//   lectora-marc-bench [--records N] [--dir DIR]
// Prints one JSON line per measure.
#include "catalog/cnmarc_template.h"
#include "catalog/marc_import_export.h"
#include "catalog/marc_iso2709.h"
#include "platform/clock.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/library_database.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "shell/app_state.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>
#include <time.h>

using namespace lectora;

namespace {

// Moves one millisecond on at every tick read, so record keys never wait for the
// wall clock and stay unique.
class SteppingClock : public Clock
{
public:
    // Reading the time never moves the clock; only msTick() does, so nowUtc() gives the fixed
    // start plus however many ticks have been read so far.
    QDateTime nowUtc() const override { return m_start.addMSecs(m_tick); }
    // Pre-increment makes the first tick 1, and each read gives a value one higher than the last.
    // The counter is mutable because the override is const.
    qint64 msTick() const override { return ++m_tick; }

private:
    QDateTime m_start { QDate(2026, 12, 14), QTime(8, 0), Qt::UTC };
    mutable qint64 m_tick = 0;
};

// Draws count words with replacement and joins them with no separator, so count 2 can give "历史文学"
// or "历史历史". Count 0 gives an empty string.
QString pick(QRandomGenerator &random, const QStringList &words, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += words.at(random.bounded(int(words.size())));
    return text;
}

// Inserts the given number of synthetic catalogue rows in a single transaction. The generator has
// a fixed seed, so a given record count yields the same rows on every run. A failed insert throws
// DbError before commit() is reached.
void fillCatalogue(QSqlDatabase db, int records)
{
    static const QStringList words { "中国", "图书", "历史", "文学", "研究", "理论", "现代", "社会",
        "经济", "发展", "科学", "技术", "教育", "管理", "文化", "艺术", "Data", "System", "方法",
        "实践" };
    static const QStringList places { "北京", "上海", "广州", "南京", "成都" };
    // Every field below draws from this one generator in a fixed order. Adding, removing or
    // reordering a draw changes every later value and every later row.
    QRandomGenerator random(20261214);
    Transaction transaction(db);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "INSERT INTO TSG_TSGC (SJHRK, TITLE, FTITLE, DYZRZ, QTZRZ, BBBC, CBD, CBZ, CBRQ, YJCS, KB, "
        "ISBN, ZD, HDFS, ZPYZ, WXLX, FLMC, ZTC, FLH, PJH, FBS, BMRQ) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < records; ++i) {
        // The values follow the column order of the prepared statement. The key pads the index to
        // ten digits, so i = 42 gives RK0000000042. FTITLE is filled one time in three, QTZRZ one
        // time in two and FLMC one time in four; otherwise they are empty strings. The price is a
        // whole number of hundredths below 100.00.
        const QVariantList values {
            QStringLiteral("RK%1").arg(i, 10, 10, QLatin1Char('0')),
            pick(random, words, 2 + random.bounded(5)),
            random.bounded(3) == 0 ? pick(random, words, 3) : QString(),
            pick(random, words, 1) + QStringLiteral("著"),
            random.bounded(2) ? pick(random, words, 1) + QStringLiteral("译") : QString(),
            QStringLiteral("第%1版").arg(1 + random.bounded(5)),
            places.at(random.bounded(int(places.size()))),
            pick(random, words, 2) + QStringLiteral("出版社"),
            QString::number(1990 + random.bounded(36)),
            QStringLiteral("%1页").arg(50 + random.bounded(900)),
            QStringLiteral("32开"),
            QStringLiteral("978-7-%1-%2-%3")
                .arg(random.bounded(100, 999))
                .arg(random.bounded(10000, 99999))
                .arg(random.bounded(10)),
            QStringLiteral("平装本"),
            random.bounded(10000) / 100.0,
            QStringLiteral("chi"),
            QStringLiteral("普通图书"),
            random.bounded(4) == 0 ? pick(random, words, 6) : QString(),
            pick(random, words, 2),
            QStringLiteral("TP%1.%2").arg(random.bounded(400)).arg(random.bounded(10)),
            QString::number(random.bounded(1, 500)),
            1 + random.bounded(5),
            QStringLiteral("2026-12-01"),
        };
        // When textValue() gives a null string for a value's text, the value is bound as SQL NULL.
        // This is how the empty optional fields are written, and numbers go through the same text
        // check.
        for (int v = 0; v < values.size(); ++v)
            insert.bindValue(
                v, textValue(values.at(v).toString()).isNull() ? QVariant() : values.at(v));
        if (!insert.exec())
            throw DbError(insert.lastError());
    }
    // A single commit for all rows keeps the fill from paying one transaction per record.
    transaction.commit();
}

// Processor time of this thread and of finished child processes: on a busy machine
// these compare the two readers better than the wall clock.
double threadCpuSeconds()
{
    // Only the calling thread's processor time is counted, so other threads and waiting on the
    // disk are left out.
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double childCpuSeconds()
{
    // RUSAGE_CHILDREN adds up the time of every child reaped so far, so a caller must take the
    // difference across one run.
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    // User and system time are both counted, in seconds.
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec
        + usage.ru_stime.tv_usec / 1e6;
}

double seconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

// Writes one JSON object per line. extra must be empty or begin with a comma and hold ready-made
// members, and name is put in without escaping. The rate has no decimals: 100000 records in 2.5 s
// gives 40000. A zero secs would print an infinite rate.
void report(const QString &name, int records, double secs, const QString &extra = {})
{
    QTextStream(stdout) << QStringLiteral("{\"name\":\"%1\",\"records\":%2,\"seconds\":%3,"
                                          "\"records_per_second\":%4%5}\n")
                               .arg(name)
                               .arg(records)
                               .arg(secs, 0, 'f', 3)
                               .arg(records / secs, 0, 'f', 0)
                               .arg(extra);
}

// yaz-marcdump over the file, best of three runs; -1 when it fails. `cpu` gets the best
// processor time.
double timeYaz(const QStringList &arguments, double &cpu)
{
    // Starting at 1e9 lets the first run always become the best.
    double best = 1e9;
    cpu = 1e9;
    for (int run = 0; run < 3; ++run) {
        const double cpuBefore = childCpuSeconds();
        QProcess process;
        // The line output goes to the null device, so neither a pipe nor this process's reading
        // costs time.
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral("yaz-marcdump"), arguments);
        // A failure to start or a non-zero exit in any of the three runs gives -1 and drops the
        // runs before it.
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            return -1;
        best = qMin(best, seconds(timer));
        // waitForFinished() has reaped the child, so the change in children's time is this one
        // run's processor time.
        cpu = qMin(cpu, childCpuSeconds() - cpuBefore);
    }
    return best;
}

// Reads the file as the import does, without the inserts; best of three runs, each
// with the reading of the file. Prints records, seconds and processor seconds.
int parseOnly(const QString &file)
{
    // parsed is reset at each run, so the printed count is the last run's. The best time and best
    // processor time may come from different runs.
    int parsed = 0;
    double best = 1e9;
    double bestCpu = 1e9;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        // The timer starts before the file is opened, so opening and reading are part of every
        // run's time.
        timer.start();
        const double cpuBefore = threadCpuSeconds();
        QFile in(file);
        // Returning 1 makes the parent's exit-code check fail and throw.
        if (!in.open(QIODevice::ReadOnly))
            return 1;
        parsed = 0;
        MarcRecordReader reader(in);
        QByteArrayView record;
        while (reader.next(record)) {
            // Only records whose column map is non-empty are counted.
            if (!marcToCatalogColumns(Iso2709View(record)).isEmpty())
                ++parsed;
        }
        best = qMin(best, seconds(timer));
        bestCpu = qMin(bestCpu, threadCpuSeconds() - cpuBefore);
    }
    // Three space-separated numbers are printed, which main splits and checks. QTextStream's
    // default gives doubles six significant digits.
    QTextStream(stdout) << parsed << ' ' << best << ' ' << bestCpu << '\n';
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("records"), QStringLiteral("Number of records."),
        QStringLiteral("n"), QStringLiteral("100000") });
    parser.addOption({ QStringLiteral("dir"),
        QStringLiteral("Keep the database and files in this empty folder."),
        QStringLiteral("dir") });
    parser.addOption({ QStringLiteral("parse-only"), QStringLiteral("Only parse an exchange file."),
        QStringLiteral("file") });
    parser.process(app);
    // This is checked before any database work, so the child run that main starts for itself only
    // parses.
    if (parser.isSet(QStringLiteral("parse-only")))
        return parseOnly(parser.value(QStringLiteral("parse-only")));
    // A value that is not a number gives 0 records.
    const int records = parser.value(QStringLiteral("records")).toInt();
    QTextStream err(stderr);

    // The temporary folder is made even when --dir is given, and it is removed when main returns.
    QTemporaryDir temporary;
    const QDir dir(parser.isSet(QStringLiteral("dir")) ? parser.value(QStringLiteral("dir"))
                                                       : temporary.path());
    // The stepping clock is used only by the export. The import below is given the real clock.
    SteppingClock clock;
    try {
        QSqlDatabase db = openDatabaseFile(
            QStringLiteral("bench"), dir.filePath(QStringLiteral("tsg.db")), true);
        createLibraryDatabase(db, QStringLiteral("bench"));
        fillCatalogue(db, records);

        // Export: every record of the catalogue to one exchange file.
        const QString file = dir.filePath(QStringLiteral("out.mrc"));
        QElapsedTimer timer;
        timer.start();
        // The empty third argument asks for default export options. The report counts the records
        // written, not the rows filled.
        const MarcExportResult exported = exportCatalogRecords(db, file, {}, clock);
        report(QStringLiteral("marc_export"), exported.written, seconds(timer));

        // Parse: the import's reading without the inserts.
        // Our reader runs in a fresh process of its own, as yaz-marcdump does: the heap
        // of this one is worn by the filling and the export.
        double parseSeconds = -1;
        double parseCpu = -1;
        int parsed = 0;
        {
            QProcess child;
            child.start(
                QCoreApplication::applicationFilePath(), { QStringLiteral("--parse-only"), file });
            // Only three whitespace-separated fields and a zero exit are accepted; anything else
            // throws MarcFileError. parsed later sizes the rows of the bare insert.
            child.waitForFinished(-1);
            const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
            if (child.exitCode() != 0 || parts.size() != 3)
                throw MarcFileError(QStringLiteral("parse run failed"));
            parsed = parts.at(0).toInt();
            parseSeconds = parts.at(1).toDouble();
            parseCpu = parts.at(2).toDouble();
        }
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        // The whole exchange file is kept in memory. It feeds both the stripped copy for
        // yaz-marcdump and the rows of the bare insert.
        const QByteArray bytes = in.readAll();
        in.close();

        // yaz-marcdump reads the same records (without our line ends, which it would
        // report byte by byte) and prints them in its line format.
        const QString plain = dir.filePath(QStringLiteral("plain.mrc"));
        {
            QFile out(plain);
            out.open(QIODevice::WriteOnly);
            QByteArray stripped = bytes;
            // Each record in the export ends with 0x1D followed by CR LF. Replacing that with 0x1D
            // alone turns "...\x1D\r\n" into "...\x1D", so the records follow each other as plain
            // ISO 2709.
            stripped.replace("\x1D\r\n", "\x1D");
            out.write(stripped);
        }
        double yazCpu = 0;
        double yazRawCpu = 0;
        // The first timing converts from GB18030 to UTF-8. The second, raw one prints the bytes
        // without conversion.
        const double yazSeconds
            = timeYaz({ QStringLiteral("-i"), QStringLiteral("marc"), QStringLiteral("-o"),
                          QStringLiteral("line"), QStringLiteral("-f"), QStringLiteral("GB18030"),
                          QStringLiteral("-t"), QStringLiteral("UTF-8"), plain },
                yazCpu);
        const double yazRawSeconds
            = timeYaz({ QStringLiteral("-i"), QStringLiteral("marc"), QStringLiteral("-o"),
                          QStringLiteral("line"), plain },
                yazRawCpu);
        // Each ratio is yaz-marcdump's figure divided by ours, so above 1 means our reader was
        // faster. For example, yaz 3.0 s over parse 1.5 s gives 2.00. A failed yaz run leaves -1
        // and gives a negative ratio, and the processor figure for a failed run stays wherever it
        // stopped.
        const QString parseFigures = QStringLiteral(
            ",\"yaz_utf8_seconds\":%1,\"ratio_vs_yaz_utf8\":%2,\"yaz_raw_seconds\":%3,"
            "\"ratio_vs_yaz_raw\":%4,\"cpu_seconds\":%5,\"yaz_utf8_cpu_seconds\":%6,"
            "\"cpu_ratio_vs_yaz_utf8\":%7,\"yaz_raw_cpu_seconds\":%8,\"cpu_ratio_vs_yaz_raw\":%"
            "9")
                                         .arg(yazSeconds, 0, 'f', 3)
                                         .arg(yazSeconds / parseSeconds, 0, 'f', 2)
                                         .arg(yazRawSeconds, 0, 'f', 3)
                                         .arg(yazRawSeconds / parseSeconds, 0, 'f', 2)
                                         .arg(parseCpu, 0, 'f', 3)
                                         .arg(yazCpu, 0, 'f', 3)
                                         .arg(yazCpu / parseCpu, 0, 'f', 2)
                                         .arg(yazRawCpu, 0, 'f', 3)
                                         .arg(yazRawCpu / parseCpu, 0, 'f', 2);

        // Import into an empty catalogue as the menu runs it: the real clock (each new
        // record key waits for its own tick), the status text and the waiting events
        // before every record.
        execSql(db, QStringLiteral("DELETE FROM TSG_TSGC"));
        AppState state;
        state.OperatorName = QStringLiteral("系统管理员");
        state.WorkDate = QDate(2026, 12, 14);
        QString status;
        timer.restart();
        const MarcImportResult imported
            = importMarcFile(db, file, state, Clock::current(), [&status](int record) {
                  status = marcImportStatusText(record);
                  QCoreApplication::processEvents();
              });
        // The import rate goes into the marc_parse line, and the import's own seconds go into the
        // marc_import line below.
        const double importSeconds = seconds(timer);
        // The parse figure with the import's own rate beside it.
        report(QStringLiteral("marc_parse"), parsed, parseSeconds,
            QStringLiteral(",\"import_records_per_second\":%1")
                    .arg(imported.imported / importSeconds, 0, 'f', 0)
                + parseFigures);

        // The same rows inserted bare, for the bound the import is held to.
        execSql(db, QStringLiteral("DELETE FROM TSG_TSGC"));
        QList<CatalogRow> rows;
        rows.reserve(parsed);
        // The export ends every record with CR LF, so splitting at '\n' leaves a trailing '\r'
        // that chopped(1) removes. Pieces of length 0 or 1, such as the empty piece after the
        // final newline, are skipped.
        for (const QByteArray &line : bytes.split('\n')) {
            if (line.size() > 1)
                rows << marcToCatalogColumns(readIso2709(line.chopped(1)));
        }
        // The timer covers only the inserts; the rows were parsed above.
        timer.restart();
        {
            Transaction transaction(db);
            QSqlQuery insert(db);
            // The thirty placeholders are the key at 0, the 25 columns below at 1 to 25, then
            // DGRQ, BMRQ, BMR and XSZR at 26 to 29.
            insert.prepare(QStringLiteral("INSERT INTO TSG_TSGC (SJHRK, TITLE, BLTITLE, FTITLE, "
                                          "DYZRZ, QTZRZ, BBBC, CBD, CBZ, CBRQ, "
                                          "YJCS, TB, KB, FJ, CBM, CBBZ, ISBN, ZD, HDFS, ZPYZ, "
                                          "WXLX, FLMC, ZTC, FLH, PJH, JS, DGRQ, "
                                          "BMRQ, BMR, XSZR) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                          "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                          "?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            static const QStringList columns { "TITLE", "BLTITLE", "FTITLE", "DYZRZ", "QTZRZ",
                "BBBC", "CBD", "CBZ", "CBRQ", "YJCS", "TB", "KB", "FJ", "CBM", "CBBZ", "ISBN", "ZD",
                "HDFS", "ZPYZ", "WXLX", "FLMC", "ZTC", "FLH", "PJH", "JS" };
            int n = 0;
            for (const CatalogRow &row : rows) {
                // Keys run K1, K2 and so on, and they cannot collide because the table was emptied
                // just above.
                insert.bindValue(0, QStringLiteral("K%1").arg(++n));
                for (int c = 0; c < columns.size(); ++c)
                    insert.bindValue(c + 1, row.value(columns.at(c)));
                insert.bindValue(26, QStringLiteral("2026-12-14"));
                insert.bindValue(27, QStringLiteral("2026-12-14"));
                insert.bindValue(28, state.OperatorName);
                insert.bindValue(29, false);
                if (!insert.exec())
                    throw DbError(insert.lastError());
            }
            transaction.commit();
        }
        const double bareSeconds = seconds(timer);
        // parse_share is parse seconds over import seconds, so 1.2 s over 4.0 s gives 0.30.
        report(QStringLiteral("marc_import"), imported.imported, importSeconds,
            QStringLiteral(",\"bare_insert_seconds\":%1,\"parse_share\":%2")
                .arg(bareSeconds, 0, 'f', 3)
                .arg(parseSeconds / importSeconds, 0, 'f', 2));
    } catch (const DbError &e) {
        // Each error type is printed on stderr with the program name and gives exit status 1.
        err << "lectora-marc-bench: " << e.text() << "\n";
        return 1;
    } catch (const MarcFileError &e) {
        err << "lectora-marc-bench: " << e.text() << "\n";
        return 1;
    } catch (const MarcError &e) {
        // MarcError gives its text through detail() rather than text().
        err << "lectora-marc-bench: " << e.detail() << "\n";
        return 1;
    }
    return 0;
}
