// Latency of the lending, renewal and return counters on a large library:
//   circulation_bench [--db FILE] [--copies N] [--readers N] [--loans N] [--rounds N]
//                     [--settings-bytes N]
// The counters run as in an installed tree: with the settings file a new installation
// writes, grown to N bytes (as years of windows keeping their layouts grow it) when given.
// Builds the library in FILE (a temporary file by default; an existing FILE is reused),
// then lends, renews and returns copies at random and prints one JSON line per figure,
// each beside its floor: the same statements in plain C on the engine's own connection.
#include "bench_library.h"
#include "catalog/cataloguing.h"
#include "circulation/lending.h"
#include "circulation/loan_class.h"
#include "circulation/renewal.h"
#include "circulation/returning.h"
#include "platform/clock.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/library_database.h"
#include "platform/sql_query.h"
#include "platform/sql_statement.h"
#include "platform/wal_checkpointer.h"
#include "sample_library.h"
#include "setup/installation.h"
#include "shell/app_state.h"
#include "shell/record_keys.h"
#include "shell/settings.h"
#include "sqlite_floor.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <type_traits>

using namespace lectora;

namespace {

QSqlQuery prepared(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw DbError(q.lastError());
    return q;
}

void run(QSqlQuery &q, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throw DbError(q.lastError());
}

QString number(qint64 n, int width)
{
    return QString::number(n).rightJustified(width, u'0');
}

const char *const kClassNumbers[] = { "TP311", "TP312", "O13", "I247.5", "K825", "KT12", "F830",
    "G40", "H31", "B82", "D61", "R47", "S5", "TU2", "9", "J21", "N49", "Z228" };

// The library: one reader type, `readers` readers (every fifth with a paid fine), copies
// four to a title, `loans` loan rows of which a tenth of the copies are open, and reader 1
// holding `heavy` open loans.
void fillLibrary(QSqlDatabase db, qint64 copies, qint64 readers, qint64 loans, int heavy)
{
    QRandomGenerator random(20261214);
    BulkLoad load(db,
        { QStringLiteral("TSG_READER"), QStringLiteral("TSG_TSGC"), QStringLiteral("TSG_TXM"),
            QStringLiteral("TSG_TSLT") });
    {
        QStringList fields { QStringLiteral("LXBH"), QStringLiteral("LXMC"),
            QStringLiteral("LT_LIMT"), QStringLiteral("LT_SUM") };
        QVariantList values { QStringLiteral("01"), QStringLiteral("学生"), 99, 999 };
        for (const QString &c : loanClasses()) {
            fields << classLimitField(c) << classDaysField(c);
            values << 999 << 30;
        }
        execSql(db,
            QStringLiteral("INSERT INTO TSG_LTCS (%1) VALUES (%2)")
                .arg(fields.join(u','), QStringList(fields.size(), QStringLiteral("?")).join(u',')),
            values);
    }
    QSqlQuery reader = prepared(db,
        QStringLiteral(
            "INSERT INTO TSG_READER (ZJNO, READNAME, BMNAME, LXBH, READLX, SENDDATE, LOSEBJ) "
            "VALUES (?, ?, '信息系', '01', '学生', '2020-09-01', 0)"));
    for (qint64 i = 1; i <= readers; ++i) {
        run(reader, { number(i, 10), QStringLiteral("读者%1").arg(i) });
        load.row();
    }
    // Every fifth reader once paid a fine: lending looks up the reader's unpaid fees in
    // a table that holds rows for him, as a library's does.
    QSqlQuery fee = prepared(db,
        QStringLiteral("INSERT INTO TSG_DZFK (SJHFK, ZJNO, FKRQ, CQTS, FKJE, FKYY, PAYED) "
                       "VALUES (?, ?, '2026-11-01', 3, 0.3, '超期', '1')"));
    for (qint64 i = 5; i <= readers; i += 5)
        run(fee, { QStringLiteral("FK") + number(i, 10), number(i, 10) });
    QSqlQuery title = prepared(db,
        QStringLiteral("INSERT INTO TSG_TSGC (SJHRK, TITLE, DYZRZ, CBZ, HDFS, FLH, SSH, FBS) "
                       "VALUES (?, ?, '作者', '出版社', 30.5, ?, ?, 4)"));
    QSqlQuery copy = prepared(
        db, QStringLiteral("INSERT INTO TSG_TXM (SJHRK, XH, TXMBH, JCYES) VALUES (?, ?, ?, ?)"));
    const qint64 titles = (copies + 3) / 4;
    const qint64 openCopies = copies / 10;
    QList<QString> classOf;
    classOf.reserve(titles);
    for (qint64 t = 0; t < titles; ++t) {
        const QString key = QStringLiteral("RK") + number(t, 10);
        const QString flh = QString::fromLatin1(kClassNumbers[t % std::size(kClassNumbers)]);
        classOf << flh;
        run(title,
            { key, QStringLiteral("书名%1").arg(t), flh, flh + QStringLiteral("/%1").arg(t) });
        for (int x = 1; x <= 4 && t * 4 + x <= copies; ++x) {
            const qint64 c = t * 4 + x;
            run(copy, { key, x, number(c, 15), c <= openCopies + heavy ? 1 : 0 });
            load.row();
        }
    }
    QSqlQuery loan = prepared(db,
        QStringLiteral(
            "INSERT INTO TSG_TSLT (LTSJH, ZJNO, READNAME, READLX, BMNAME, TXMBH, TITLE, SSH, "
            "TSFLH, JSDATE, YHDATE, "
            "HSDATE, HSBJ) VALUES (?, ?, '读者', '学生', '信息系', ?, '书名', ?, ?, ?, ?, ?, ?)"));
    qint64 n = 0;
    const QDate today(2026, 12, 1);
    auto addLoan = [&](qint64 card, qint64 c, bool open) {
        const QString flh = classOf.at((c - 1) / 4);
        const QDate lent = today.addDays(-random.bounded(open ? 20 : 1000));
        run(loan,
            { QStringLiteral("LT") + number(++n, 10), number(card, 10), number(c, 15), flh, flh,
                lent.toString(Qt::ISODate), lent.addDays(30).toString(Qt::ISODate),
                lent.addDays(open ? 30 : 10).toString(Qt::ISODate), open ? 0 : 1 });
        load.row();
    };
    // Reader 1 holds the first `heavy` copies; the next tenth of the copies are lent at random.
    for (qint64 c = 1; c <= heavy; ++c)
        addLoan(1, c, true);
    for (qint64 c = heavy + 1; c <= openCopies + heavy; ++c)
        addLoan(2 + random.bounded(int(readers - 1)), c, true);
    while (n < loans)
        addLoan(1 + random.bounded(int(readers)), 1 + random.bounded(int(copies)), false);
    load.finish();
}

struct Figures
{
    double median = 0;
    double p99 = 0;
};

Figures figuresOf(QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.isEmpty())
        return {};
    return { ms.at(ms.size() / 2),
        ms.at(std::min<qsizetype>(ms.size() - 1, qsizetype(ms.size() * 0.99))) };
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

const QString kLoanColumns = QStringLiteral(
    "LTSJH, ZJNO, READNAME, READLX, BMNAME, TXMBH, TITLE, SSH, TSFLH, JSDATE, YHDATE, HSDATE, "
    "HSBJ, CQTS, FKJE");

// A row's text column copied into a C buffer, cut to its size.
struct Text
{
    char text[128] = {};
    int size = 0;
    void take(sqlite3_stmt *s, int column)
    {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
        size = std::min(int(sizeof text), sqlite3_column_bytes(s, column));
        if (bytes)
            std::memcpy(text, bytes, size_t(size));
    }
};

// The counter's statements in plain C on a connection of the engine's own: each prepared
// once, bound from C buffers, every column of every row read, in the same transactions
// and with the same durability as the program's connection. The floor of lending,
// renewing and returning.
class CounterFloor
{
public:
    explicit CounterFloor(const QString &file)
    {
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr)
            != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        sqlite3_busy_timeout(m_db, 5000);
        exec("PRAGMA synchronous = NORMAL");
        // As the program's own connections: a background checkpointer copies the log back.
        exec("PRAGMA wal_autocheckpoint = 10000");
        const QByteArray open = openLoanSql().toUtf8();
        const QByteArray loanColumns = kLoanColumns.toUtf8();
        const QByteArray inClass = loanClassSql(QStringLiteral("TSFLH")).toUtf8();
        const QByteArray sql[Count] = {
            "SELECT ZJNO, READNAME, BMNAME, LXBH, READLX, SENDDATE, YXNO, ICPASS, LOSEBJ, ZP "
            "FROM TSG_READER WHERE ZJNO = ?",
            "SELECT * FROM TSG_LTCS WHERE LXMC = ?",
            "SELECT LT_SUM FROM TSG_LTCS WHERE LXMC = ?",
            "SELECT COUNT(ZJNO) FROM TSG_TSLT WHERE ZJNO = ? AND " + open,
            "SELECT T.TXMBH, T.SJHRK, T.JCYES, T.ZXNO, C.TITLE, C.SSH, C.FLH, C.DYZRZ, C.CBZ, "
            "C.HDFS, C.FBS FROM TSG_TXM T LEFT JOIN TSG_TSGC C ON C.SJHRK = T.SJHRK "
            "WHERE T.TXMBH = ?",
            "SELECT COUNT(ZJNO) FROM TSG_TSLT WHERE ZJNO = ? AND " + open + " AND " + inClass
                + " = ?",
            "INSERT INTO TSG_TSLT (LTSJH, ZJNO, READNAME, READLX, BMNAME, TXMBH, TITLE, SSH, "
            "TSFLH, JSDATE, YHDATE, HSDATE, HSBJ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
            "UPDATE TSG_TXM SET JCYES = 1 WHERE TXMBH = ?",
            "SELECT " + loanColumns + " FROM TSG_TSLT WHERE TXMBH = ? COLLATE NOCASE AND " + open
                + " ORDER BY TXMBH = ? DESC LIMIT 1",
            "SELECT " + loanColumns + " FROM TSG_TSLT WHERE LTSJH = ?",
            "UPDATE TSG_TSLT SET JSDATE = ?, HSDATE = ?, YHDATE = ? WHERE LTSJH = ? AND " + open,
            "SELECT COUNT(*) FROM TSG_TXM WHERE TXMBH = ?",
            "UPDATE TSG_TSLT SET HSBJ = 1, HSDATE = ?, CQTS = IIF(?, ?, CQTS), "
            "FKJE = IIF(?, ?, FKJE) WHERE LTSJH = ? AND "
                + open,
            "UPDATE TSG_TXM SET JCYES = 0 WHERE TXMBH = ?",
            "BEGIN",
            "COMMIT",
            "SELECT " + loanColumns + " FROM TSG_TSLT WHERE TXMBH = ? AND " + open,
            "SELECT SJHRK, TXMBH FROM TSG_TXM WHERE TXMBH = ?",
            "SELECT COUNT(ZJNO) FROM TSG_DZFK WHERE ZJNO = ? AND PAYED = '0'",
        };
        for (int i = 0; i < Count; ++i)
            if (sqlite3_prepare_v3(
                    m_db, sql[i].constData(), -1, SQLITE_PREPARE_PERSISTENT, &m_s[i], nullptr)
                != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    ~CounterFloor()
    {
        for (sqlite3_stmt *s : m_s)
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    CounterFloor(const CounterFloor &) = delete;
    CounterFloor &operator=(const CounterFloor &) = delete;

    void lend(const char *card, const char *barcode, const char *key)
    {
        Text name, type, unit, title, call, classNumber;
        readerOf(card, &name, &type, &unit);
        step(bind(TypeRow, type));
        openCount(card);
        sqlite3_stmt *copy = bind(Copy, barcode);
        step(copy, [&](sqlite3_stmt *s) {
            title.take(s, 4);
            call.take(s, 5);
            classNumber.take(s, 6);
        });
        char loanClass[3] = {};
        classOf(classNumber, loanClass);
        step(bind(ClassCount, card, loanClass));
        // Fees are paid later (the installed setting): a reader who owes any may not borrow.
        step(bind(UnpaidFees, card));
        step(m_s[Begin]);
        sqlite3_stmt *insert = bind(Insert, key, card);
        text(insert, 3, name);
        text(insert, 4, type);
        text(insert, 5, unit);
        text(insert, 6, barcode);
        text(insert, 7, title);
        text(insert, 8, call);
        text(insert, 9, classNumber);
        text(insert, 10, "2026-12-14");
        text(insert, 11, "2027-01-13");
        text(insert, 12, "2027-01-13");
        step(insert);
        step(bind(Lent, barcode));
        step(m_s[Commit]);
    }

    void renew(const char *barcode)
    {
        Text key, card;
        openLoanOf(barcode, &key, &card);
        readerOf(card);
        // The loan as found is renewed: it is not read again.
        step(bind(Renew, "2026-12-14", "2027-01-13", "2027-01-13", key));
    }

    void giveBack(const char *barcode)
    {
        Text key, card, type;
        openLoanOf(barcode, &key, &card);
        readerOf(card, nullptr, &type);
        step(bind(TypeLimit, type));
        step(bind(Copy, barcode));
        openCount(card);
        step(bind(LoanByKey, key));
        step(bind(CopyCount, barcode));
        step(m_s[Begin]);
        // No charge: CQTS and FKJE keep what they hold, as the program writes it.
        sqlite3_stmt *close = bind(Close, "2026-12-14");
        sqlite3_bind_int(close, 2, 0);
        sqlite3_bind_int(close, 3, 0);
        sqlite3_bind_int(close, 4, 0);
        sqlite3_bind_double(close, 5, 0.0);
        text(close, 6, key);
        step(close);
        step(bind(Shelved, barcode));
        step(m_s[Commit]);
        openCount(card);
    }

    // An exact lookup on the dictionary's (TXMBH, HSBJ) index, as the engine does it.
    bool exactLoanLookup(const char *barcode) { return step(bind(ExactLoan, barcode)) > 0; }
    bool exactCopyLookup(const char *barcode) { return step(bind(ExactCopy, barcode)) > 0; }

private:
    enum Statement {
        Reader,
        TypeRow,
        TypeLimit,
        OpenCount,
        Copy,
        ClassCount,
        Insert,
        Lent,
        OpenLoan,
        LoanByKey,
        Renew,
        CopyCount,
        Close,
        Shelved,
        Begin,
        Commit,
        ExactLoan,
        ExactCopy,
        UnpaidFees,
        Count
    };

    void exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    static void text(sqlite3_stmt *s, int at, const char *value)
    {
        sqlite3_bind_text(s, at, value, -1, SQLITE_STATIC);
    }
    static void text(sqlite3_stmt *s, int at, const Text &value)
    {
        sqlite3_bind_text(s, at, value.text, value.size, SQLITE_STATIC);
    }
    template <class... Values> sqlite3_stmt *bind(Statement which, const Values &...values)
    {
        sqlite3_stmt *s = m_s[which];
        int at = 0;
        (text(s, ++at, values), ...);
        return s;
    }
    // Runs a statement to its end, reading every column of every row; the rows.
    template <class First = std::nullptr_t> int step(sqlite3_stmt *s, const First &first = nullptr)
    {
        int rows = 0, rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(s);
            for (int c = 0; c < columns; ++c)
                sqlite3_column_text(s, c);
            if constexpr (!std::is_same_v<First, std::nullptr_t>)
                if (rows == 0)
                    first(s);
            ++rows;
        }
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return rows;
    }
    void readerOf(
        const char *card, Text *name = nullptr, Text *type = nullptr, Text *unit = nullptr)
    {
        step(bind(Reader, card), [&](sqlite3_stmt *s) {
            if (name)
                name->take(s, 1);
            if (unit)
                unit->take(s, 2);
            if (type)
                type->take(s, 4);
        });
    }
    void readerOf(const Text &card) { readerOf(card.text); }
    void readerOf(const Text &card, std::nullptr_t, Text *type)
    {
        char zeroEnded[sizeof card.text + 1] = {};
        std::memcpy(zeroEnded, card.text, size_t(card.size));
        readerOf(zeroEnded, nullptr, type);
    }
    void openCount(const char *card) { step(bind(OpenCount, card)); }
    void openCount(const Text &card) { step(bind(OpenCount, card)); }
    void openLoanOf(const char *barcode, Text *key, Text *card)
    {
        step(bind(OpenLoan, barcode, barcode), [&](sqlite3_stmt *s) {
            key->take(s, 0);
            card->take(s, 1);
        });
    }
    // The loan class of a class number, as the program's rule gives it.
    static void classOf(const Text &classNumber, char *loanClass)
    {
        static const char letters[] = "ABCDEFGHIJKNOPQRSTUVXZ";
        if ((classNumber.size >= 2 && classNumber.text[0] == 'K' && classNumber.text[1] == 'T')
            || classNumber.size == 0 || !std::strchr(letters, classNumber.text[0])) {
            std::strcpy(loanClass, "KT");
            return;
        }
        loanClass[0] = classNumber.text[0];
        loanClass[1] = '\0';
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_s[Count] = {};
};

// Grows the settings file to at least `bytes` with the column layouts windows keep in it.
void growSettings(const QString &file, qint64 bytes)
{
    for (int window = 0; QFileInfo(file).size() < bytes;) {
        IniChanges layouts;
        for (int i = 0; i < 20; ++i, ++window)
            layouts.setString(QStringLiteral("Formtsgbench%1").arg(window),
                QStringLiteral("LLNAME"),
                QStringLiteral("索书号~SSH;80^正题名~TITLE;200^第一责任者~DYZRZ;120^出版者~CBZ;"
                               "120^出版日期~CBRQ;80^单价~DJ;60^"));
        IniFile(file).write(layouts);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const BenchCommandLine options(app,
        { { QStringLiteral("copies"), QStringLiteral("Copies."), QStringLiteral("1000000") },
            { QStringLiteral("readers"), QStringLiteral("Readers."), QStringLiteral("100000") },
            { QStringLiteral("loans"), QStringLiteral("Loan rows."), QStringLiteral("5000000") },
            { QStringLiteral("heavy"), QStringLiteral("Open loans of reader 1."),
                QStringLiteral("500") },
            { QStringLiteral("settings-bytes"),
                QStringLiteral("Size the settings file is grown to (0: as installed)."),
                QStringLiteral("0") },
            roundsOption(QStringLiteral("2000"), QStringLiteral("Lend-renew-return rounds.")),
            { QStringLiteral("warmup"), QStringLiteral("Rounds run before measuring."),
                QStringLiteral("200") } });
    const qint64 copies = options.number(QStringLiteral("copies"));
    const qint64 readers = options.number(QStringLiteral("readers"));
    const qint64 loans = options.number(QStringLiteral("loans"));
    const int heavy = int(options.number(QStringLiteral("heavy")));
    const int rounds = options.rounds();
    const int warmup = int(options.number(QStringLiteral("warmup")));
    const QString file = options.libraryFile();

    SilentInteraction silent;
    Interaction::install(&silent);
    try {
        // The fill is timed with the making of the empty library, as before.
        QElapsedTimer fill;
        fill.start();
        bool made = false;
        QSqlDatabase db = openBenchLibrary(
            kTsg, file, std::nullopt,
            [&](QSqlDatabase db) {
                fillLibrary(db, copies, readers, loans, heavy);
                FigureLine(QStringLiteral("circulation_fill"))
                    .number(QStringLiteral("copies"), copies)
                    .number(QStringLiteral("readers"), readers)
                    .number(QStringLiteral("loans"), loans)
                    .decimal(QStringLiteral("seconds"), fill.elapsed() / 1000.0)
                    .print();
            },
            &made);
        if (made) {
            // The counter works on the library as the program opens it, not on the
            // connection that filled it.
            db = QSqlDatabase();
            closeDatabase(kTsg);
            db = openDatabaseFile(kTsg, file, false);
        }
        // As opening the library in the program does.
        ensureLookupIndexes(db);
        const WalCheckpointer checkpointer(db);
        AppState state;
        state.WorkDate = QDate(2026, 12, 14);
        // The settings of an installed tree, read as the program reads them at its start
        // (fees are paid later, so lending looks for unpaid ones; codes of 15 and cards
        // of 10 characters), the file staying where the counters find it.
        state.PubDir = options.temporaryPath(QStringLiteral("syspub")) + QLatin1Char('/');
        QDir().mkpath(state.PubDir);
        if (const QString failed = writeDefaultSettings(state.settingsFile()); !failed.isEmpty())
            throw DbError(EngineError::General, failed);
        growSettings(state.settingsFile(), options.number(QStringLiteral("settings-bytes")));
        LoadSettings(state);
        FigureLine(QStringLiteral("settings_file"))
            .number(QStringLiteral("bytes"), QFileInfo(state.settingsFile()).size())
            .print();
        LendingService lending(db, state);
        ReturningService returning(db, state, MoneyRate::fen(10));
        RenewalService renewal(db, state);
        CounterFloor floor(file);
        QRandomGenerator random(7);
        const qint64 firstShelfCopy = copies / 10 + heavy + 1;

        auto print = [&](const QString &name, const QList<double> &ms, const QList<double> &floorMs,
                         const QString &floorName) {
            const Figures f = figuresOf(ms);
            const Figures g = figuresOf(floorMs);
            FigureLine(name)
                .number(QStringLiteral("copies"), copies)
                .number(QStringLiteral("readers"), readers)
                .number(QStringLiteral("loans"), loans)
                .number(QStringLiteral("count"), ms.size())
                .decimal(QStringLiteral("median_ms"), f.median, 3)
                .decimal(QStringLiteral("p99_ms"), f.p99, 3)
                .text(QStringLiteral("floor"), floorName)
                .decimal(QStringLiteral("floor_median_ms"), g.median, 3)
                .decimal(QStringLiteral("floor_p99_ms"), g.p99, 3)
                .decimal(QStringLiteral("ratio"), g.median > 0 ? f.median / g.median : 0, 2)
                .withPeakKb()
                .print();
        };

        // Each round lends, renews and returns a shelf copy through the services, then
        // the same for another copy through the floor, so both see the same cache.
        auto measure = [&](const QString &name, auto cardOf) {
            QList<double> lendMs, renewMs, returnMs, lendFloor, renewFloor, returnFloor;
            auto shelfCopy = [&] {
                return number(firstShelfCopy + random.bounded(int(copies - firstShelfCopy)), 15);
            };
            // The first rounds bring the pages the counter reads into the cache.
            for (int r = -warmup; r < rounds; ++r) {
                auto add = [r](QList<double> &list, double ms) {
                    if (r >= 0)
                        list << ms;
                };
                const QString card = cardOf();
                const QString barcode = shelfCopy();
                QElapsedTimer t;
                t.start();
                LendingReader reader = lending.checkReader(card);
                const LendingCopy copy = lending.checkCopy(reader, barcode);
                const LendOutcome lent = lending.lend(reader, copy);
                add(lendMs, msSince(t));
                // A refused lend is quick and would pass for a fast one.
                if (!lent.ok)
                    throw DbError(EngineError::General,
                        QStringLiteral("the counter did not lend copy %1: %2")
                            .arg(barcode,
                                lent.status + lent.message + copy.message + reader.message));
                t.restart();
                const RenewalLoan due = renewal.lookupByBarcode(barcode);
                const RenewalOutcome renewed = renewal.renew(due.loan);
                add(renewMs, msSince(t));
                t.restart();
                const LoanToReturn found = returning.lookupByBarcode(barcode);
                const ReturnOutcome back
                    = returning.returnLoan(found.loan.LTSJH, ReturnMode::ByCopy, {});
                add(returnMs, msSince(t));
                if (!renewed.ok || !back.done)
                    throw DbError(EngineError::General,
                        QStringLiteral("the counter refused copy %1").arg(barcode));

                const QByteArray other = shelfCopy().toLatin1();
                if (other == barcode.toLatin1())
                    continue;
                // The card and barcode are what the operator typed, at hand before either
                // clock starts; the loan's key is made from the clock inside it, as the
                // service makes its own.
                const QByteArray floorCard = number(card.toLongLong(), 10).toLatin1();
                t.restart();
                const QByteArray floorKey
                    = (QStringLiteral("LT") + UnpacedRecordKey(Clock::current())).toUtf8();
                floor.lend(floorCard.constData(), other.constData(), floorKey.constData());
                add(lendFloor, msSince(t));
                t.restart();
                floor.renew(other.constData());
                add(renewFloor, msSince(t));
                t.restart();
                floor.giveBack(other.constData());
                add(returnFloor, msSince(t));
            }
            print(
                QStringLiteral("lend_") + name, lendMs, lendFloor, QStringLiteral("prepared loop"));
            print(QStringLiteral("renew_") + name, renewMs, renewFloor,
                QStringLiteral("prepared loop"));
            print(QStringLiteral("return_") + name, returnMs, returnFloor,
                QStringLiteral("prepared loop"));
        };
        measure(QStringLiteral("any_reader"),
            [&] { return QString::number(2 + random.bounded(int(readers - 1))); });
        measure(
            QStringLiteral("reader_with_%1_loans").arg(heavy), [] { return QStringLiteral("1"); });

        // Barcodes not on loan and not in the holdings: with letters, found case-blind by
        // the services, beside digits looked up exactly on the dictionary's unique and
        // (TXMBH, HSBJ) indexes through the same layer; the floors are the engine's own.
        const QString exactLoanSql
            = QStringLiteral("SELECT %1 FROM TSG_TSLT WHERE TXMBH = ? AND %2")
                  .arg(kLoanColumns, openLoanSql());
        const QString exactCopySql
            = QStringLiteral("SELECT SJHRK, TXMBH FROM TSG_TXM WHERE TXMBH = ?");
        QList<double> blindLoan, exactLoan, blindCopy, exactCopy, floorLoan, floorCopy;
        // Times a lookup that must find nothing.
        auto miss = [](QList<double> &ms, const QString &barcode, auto lookup) {
            QElapsedTimer t;
            t.start();
            if (lookup())
                throw DbError(EngineError::General, barcode + QStringLiteral(" was found"));
            ms << msSince(t);
        };
        for (int r = 0; r < rounds; ++r) {
            const qint64 n = copies + 1 + random.bounded(1000000);
            const QString letters = QStringLiteral("ab%1").arg(n);
            const QString digits = number(n, 15);
            miss(blindLoan, letters, [&] { return returning.lookupByBarcode(letters).ok; });
            miss(exactLoan, digits, [&] { return CachedSql(db, exactLoanSql, { digits }).next(); });
            const QByteArray floorDigits = digits.toLatin1();
            miss(floorLoan, digits, [&] { return floor.exactLoanLookup(floorDigits.constData()); });
            miss(blindCopy, letters, [&] {
                return locateByBarcode(db, state, letters, QStringLiteral("TITLE")).field
                    == QLatin1String("SJHRK");
            });
            miss(exactCopy, digits, [&] { return CachedSql(db, exactCopySql, { digits }).next(); });
            miss(floorCopy, digits, [&] { return floor.exactCopyLookup(floorDigits.constData()); });
        }
        print(QStringLiteral("loan_miss_case_blind"), blindLoan, exactLoan,
            QStringLiteral("exact miss, same layer"));
        print(QStringLiteral("loan_miss_exact"), exactLoan, floorLoan,
            QStringLiteral("exact miss, prepared loop"));
        print(QStringLiteral("copy_miss_case_blind"), blindCopy, exactCopy,
            QStringLiteral("exact miss, same layer"));
        print(QStringLiteral("copy_miss_exact"), exactCopy, floorCopy,
            QStringLiteral("exact miss, prepared loop"));
        // Keys are made from the clock, one a millisecond at most: lending faster than that
        // ran them ahead of it, and a run on the same library right after this one would
        // make the same keys again.
        const qint64 ahead = Clock::current().nextKeyMoment().toMSecsSinceEpoch()
            - QDateTime::currentMSecsSinceEpoch();
        if (ahead > 0)
            QThread::msleep(ulong(ahead));
    } catch (const DbError &e) {
        QTextStream(stderr) << "circulation_bench: " << e.text() << "\n";
        return 1;
    } catch (const std::exception &e) {
        QTextStream(stderr) << "circulation_bench: " << e.what() << "\n";
        return 1;
    }
    Interaction::install(nullptr);
    closeDatabase(kTsg);
    return 0;
}
