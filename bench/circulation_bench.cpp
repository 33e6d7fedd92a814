// Latency of the lending, renewal and return counters on a large library:
//   circulation_bench [--db FILE] [--copies N] [--readers N] [--loans N] [--rounds N]
// Builds the library in FILE (a temporary file by default; an existing FILE is reused),
// then lends, renews and returns copies at random and prints one JSON line per figure,
// each beside its floor: the same statements prepared once on the engine's own connection.
#include "bench_library.h"
#include "catalog/cataloguing.h"
#include "circulation/lending.h"
#include "circulation/loan_class.h"
#include "circulation/renewal.h"
#include "circulation/returning.h"
#include "platform/clock.h"
#include "platform/database.h"
#include "platform/interaction.h"
#include "platform/library_database.h"
#include "platform/wal_checkpointer.h"
#include "sample_library.h"
#include "shell/app_state.h"
#include "shell/shared_routines.h"
#include "sqlite_floor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QTextStream>

#include <algorithm>

using namespace lectora;

namespace {

// Answers every prompt at once, as an operator pressing Enter would.
class SilentInteraction : public Interaction
{
public:
    QMessageBox::StandardButton message(QWidget *, const QString &, const QString &, MessageIcon,
        QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        return QMessageBox::Yes;
    }
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    int exec(QDialog &) override { return 0; }
};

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

// The library: one reader type, `readers` readers, copies four to a title, `loans` loan
// rows of which a tenth of the copies are open, and reader 1 holding `heavy` open loans.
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

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

const QString kLoanColumns = QStringLiteral(
    "LTSJH, ZJNO, READNAME, READLX, BMNAME, TXMBH, TITLE, SSH, TSFLH, JSDATE, YHDATE, HSDATE, "
    "HSBJ, CQTS, FKJE");

// The counter's statements written by hand on the engine's own connection, each prepared
// once: the floor of lending, returning and renewing.
class CounterFloor
{
public:
    explicit CounterFloor(const QString &file)
        : m_floor(file)
    { }

    void lend(const QByteArray &card, const QByteArray &barcode, const QByteArray &key)
    {
        const QList<QByteArray> reader = readerOf(card);
        m_floor.run(QStringLiteral("SELECT * FROM TSG_LTCS WHERE LXMC = ?"), { reader.value(4) });
        openCount(card);
        const QList<QByteArray> copy = copyOf(barcode);
        m_floor.run(
            QStringLiteral("SELECT COUNT(ZJNO) FROM TSG_TSLT WHERE ZJNO = ? AND %1 AND %2 = ?")
                .arg(openLoanSql(), loanClassSql(QStringLiteral("TSFLH"))),
            { card, utf8(loanClassOf(QString::fromUtf8(copy.value(6)))) });
        m_floor.run(QStringLiteral("BEGIN"));
        m_floor.run(QStringLiteral("INSERT INTO TSG_TSLT (LTSJH, ZJNO, READNAME, READLX, BMNAME, "
                                   "TXMBH, TITLE, SSH, TSFLH, JSDATE, YHDATE, HSDATE, HSBJ) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
            { key, card, reader.value(1), reader.value(4), reader.value(2), barcode, copy.value(4),
                copy.value(5), copy.value(6), "2026-12-14", "2027-01-13", "2027-01-13" });
        m_floor.run(QStringLiteral("UPDATE TSG_TXM SET JCYES = 1 WHERE TXMBH = ?"), { barcode });
        m_floor.run(QStringLiteral("COMMIT"));
    }

    void renew(const QByteArray &barcode)
    {
        const QList<QByteArray> loan = openLoanOf(barcode);
        readerOf(loan.value(1));
        loanByKey(loan.value(0));
        m_floor.run(QStringLiteral("UPDATE TSG_TSLT SET JSDATE = ?, HSDATE = ?, YHDATE = ? "
                                   "WHERE LTSJH = ? AND %1")
                        .arg(openLoanSql()),
            { "2026-12-14", "2027-01-13", "2027-01-13", loan.value(0) });
    }

    void giveBack(const QByteArray &barcode)
    {
        const QList<QByteArray> loan = openLoanOf(barcode);
        const QList<QByteArray> reader = readerOf(loan.value(1));
        m_floor.run(
            QStringLiteral("SELECT LT_SUM FROM TSG_LTCS WHERE LXMC = ?"), { reader.value(4) });
        copyOf(barcode);
        openCount(loan.value(1));
        loanByKey(loan.value(0));
        m_floor.run(QStringLiteral("SELECT COUNT(*) FROM TSG_TXM WHERE TXMBH = ?"), { barcode });
        m_floor.run(QStringLiteral("BEGIN"));
        m_floor.run(
            QStringLiteral("UPDATE TSG_TSLT SET HSBJ = 1, HSDATE = ? WHERE LTSJH = ? AND %1")
                .arg(openLoanSql()),
            { "2026-12-14", loan.value(0) });
        m_floor.run(QStringLiteral("UPDATE TSG_TXM SET JCYES = 0 WHERE TXMBH = ?"), { barcode });
        m_floor.run(QStringLiteral("COMMIT"));
        openCount(loan.value(1));
    }

    // An exact lookup on the dictionary's (TXMBH, HSBJ) index, as the engine does it.
    QList<QByteArray> exactLoanLookup(const QByteArray &barcode)
    {
        return m_floor.run(QStringLiteral("SELECT %1 FROM TSG_TSLT WHERE TXMBH = ? AND %2")
                               .arg(kLoanColumns, openLoanSql()),
            { barcode });
    }
    QList<QByteArray> exactCopyLookup(const QByteArray &barcode)
    {
        return m_floor.run(
            QStringLiteral("SELECT SJHRK, TXMBH FROM TSG_TXM WHERE TXMBH = ?"), { barcode });
    }

private:
    QList<QByteArray> readerOf(const QByteArray &card)
    {
        return m_floor.run(
            QStringLiteral("SELECT ZJNO, READNAME, BMNAME, LXBH, READLX, SENDDATE, YXNO, ICPASS, "
                           "LOSEBJ, ZP FROM TSG_READER WHERE ZJNO = ?"),
            { card });
    }
    void openCount(const QByteArray &card)
    {
        m_floor.run(QStringLiteral("SELECT COUNT(ZJNO) FROM TSG_TSLT WHERE ZJNO = ? AND %1")
                        .arg(openLoanSql()),
            { card });
    }
    QList<QByteArray> copyOf(const QByteArray &barcode)
    {
        return m_floor.run(
            QStringLiteral("SELECT T.TXMBH, T.SJHRK, T.JCYES, T.ZXNO, C.TITLE, C.SSH, C.FLH, "
                           "C.DYZRZ, C.CBZ, C.HDFS, C.FBS FROM TSG_TXM T LEFT JOIN TSG_TSGC C "
                           "ON C.SJHRK = T.SJHRK WHERE T.TXMBH = ?"),
            { barcode });
    }
    QList<QByteArray> openLoanOf(const QByteArray &barcode)
    {
        return m_floor.run(QStringLiteral("SELECT %1 FROM TSG_TSLT WHERE TXMBH = ? COLLATE NOCASE "
                                          "AND %2 ORDER BY TXMBH = ? DESC LIMIT 1")
                               .arg(kLoanColumns, openLoanSql()),
            { barcode, barcode });
    }
    void loanByKey(const QByteArray &key)
    {
        m_floor.run(
            QStringLiteral("SELECT %1 FROM TSG_TSLT WHERE LTSJH = ?").arg(kLoanColumns), { key });
    }

    SqliteFloor m_floor;
};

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
        state.FeePayTime = 1;
        state.BarcodeLength = 15;
        state.CardNoLength = 10;
        LendingService lending(db, state);
        ReturningService returning(db, state, 10);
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
                if (lent.ok) {
                    t.restart();
                    const RenewalLoan due = renewal.lookupByBarcode(barcode);
                    const RenewalOutcome renewed = renewal.renew(due.loan.LTSJH);
                    add(renewMs, msSince(t));
                    t.restart();
                    const ReturnLoan found = returning.lookupByBarcode(barcode);
                    const ReturnOutcome back
                        = returning.returnLoan(found.loan.LTSJH, ReturnMode::ByCopy);
                    add(returnMs, msSince(t));
                    if (!renewed.ok || !back.done)
                        throw DbError(EngineError::General,
                            QStringLiteral("the counter refused copy %1").arg(barcode));
                }

                const QByteArray other = utf8(shelfCopy());
                if (other == utf8(barcode))
                    continue;
                t.restart();
                floor.lend(utf8(number(card.toLongLong(), 10)), other,
                    utf8(QStringLiteral("LT") + UnpacedRecordKey(Clock::current())));
                add(lendFloor, msSince(t));
                t.restart();
                floor.renew(other);
                add(renewFloor, msSince(t));
                t.restart();
                floor.giveBack(other);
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
            miss(floorLoan, digits, [&] { return !floor.exactLoanLookup(utf8(digits)).isEmpty(); });
            miss(blindCopy, letters, [&] {
                return locateByBarcode(db, state, letters, QStringLiteral("TITLE")).field
                    == QLatin1String("SJHRK");
            });
            miss(exactCopy, digits, [&] { return CachedSql(db, exactCopySql, { digits }).next(); });
            miss(floorCopy, digits, [&] { return !floor.exactCopyLookup(utf8(digits)).isEmpty(); });
        }
        print(QStringLiteral("loan_miss_case_blind"), blindLoan, exactLoan,
            QStringLiteral("exact miss, same layer"));
        print(QStringLiteral("loan_miss_exact"), exactLoan, floorLoan,
            QStringLiteral("exact miss, prepared loop"));
        print(QStringLiteral("copy_miss_case_blind"), blindCopy, exactCopy,
            QStringLiteral("exact miss, same layer"));
        print(QStringLiteral("copy_miss_exact"), exactCopy, floorCopy,
            QStringLiteral("exact miss, prepared loop"));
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
