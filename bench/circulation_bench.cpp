// Latency of the lending and return counters on a large library:
//   circulation_bench [--db FILE] [--copies N] [--readers N] [--loans N] [--rounds N]
// Builds the library in FILE (a temporary file by default; an existing FILE is reused),
// then lends and returns copies at random and prints one JSON line per figure.
#include "circulation/lending.h"
#include "circulation/loan_class.h"
#include "circulation/returning.h"
#include "peak_memory.h"
#include "platform/database.h"
#include "platform/interaction.h"
#include "platform/library_database.h"
#include "shell/app_state.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QTemporaryDir>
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
    execSql(db, QStringLiteral("PRAGMA synchronous = OFF"));
    Transaction transaction(db);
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
    for (qint64 i = 1; i <= readers; ++i)
        run(reader, { number(i, 10), QStringLiteral("读者%1").arg(i) });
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
        }
    }
    QSqlQuery loan = prepared(db,
        QStringLiteral(
            "INSERT INTO TSG_TSLT (LTSJH, ZJNO, READNAME, READLX, BMNAME, TXMBH, TITLE, SSH, "
            "TSFLH, JSDATE, YHDATE, "
            "HSDATE, HSBJ) VALUES (?, ?, '读者', '学生', '信息系', ?, '书名', ?, ?, ?, ?, ?, ?)"));
    qint64 n = 0;
    auto addLoan = [&](qint64 card, qint64 c, bool open) {
        const QString flh = classOf.at((c - 1) / 4);
        const QDate lent = QDate(2026, 12, 1).addDays(-random.bounded(open ? 20 : 1000));
        run(loan,
            { QStringLiteral("LT") + number(++n, 10), number(card, 10), number(c, 15), flh, flh,
                lent.toString(Qt::ISODate), lent.addDays(30).toString(Qt::ISODate),
                lent.addDays(open ? 30 : 10).toString(Qt::ISODate), open ? 0 : 1 });
    };
    // Reader 1 holds the first `heavy` copies; the next tenth of the copies are lent at random.
    for (qint64 c = 1; c <= heavy; ++c)
        addLoan(1, c, true);
    for (qint64 c = heavy + 1; c <= openCopies + heavy; ++c)
        addLoan(2 + random.bounded(int(readers - 1)), c, true);
    while (n < loans)
        addLoan(1 + random.bounded(int(readers)), 1 + random.bounded(int(copies)), false);
    transaction.commit();
    execSql(db, QStringLiteral("ANALYZE"));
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("db"), QStringLiteral("Library file (made when missing)."),
        QStringLiteral("file") });
    parser.addOption({ QStringLiteral("copies"), QStringLiteral("Copies."), QStringLiteral("n"),
        QStringLiteral("1000000") });
    parser.addOption({ QStringLiteral("readers"), QStringLiteral("Readers."), QStringLiteral("n"),
        QStringLiteral("100000") });
    parser.addOption({ QStringLiteral("loans"), QStringLiteral("Loan rows."), QStringLiteral("n"),
        QStringLiteral("5000000") });
    parser.addOption({ QStringLiteral("heavy"), QStringLiteral("Open loans of reader 1."),
        QStringLiteral("n"), QStringLiteral("500") });
    parser.addOption({ QStringLiteral("rounds"), QStringLiteral("Lend-and-return rounds."),
        QStringLiteral("n"), QStringLiteral("2000") });
    parser.process(app);
    const qint64 copies = parser.value(QStringLiteral("copies")).toLongLong();
    const qint64 readers = parser.value(QStringLiteral("readers")).toLongLong();
    const qint64 loans = parser.value(QStringLiteral("loans")).toLongLong();
    const int heavy = parser.value(QStringLiteral("heavy")).toInt();
    const int rounds = parser.value(QStringLiteral("rounds")).toInt();
    QTextStream out(stdout);

    QTemporaryDir dir;
    QString file = parser.value(QStringLiteral("db"));
    if (file.isEmpty())
        file = dir.filePath(QStringLiteral("tsg.sqlite"));
    SilentInteraction silent;
    Interaction::install(&silent);
    try {
        const bool exists = QFile::exists(file);
        QSqlDatabase db = openDatabaseFile(kTsg, file, true);
        if (!exists) {
            QElapsedTimer fill;
            fill.start();
            createLibraryDatabase(db, QStringLiteral("bench"));
            fillLibrary(db, copies, readers, loans, heavy);
            out << QStringLiteral(
                "{\"name\":\"circulation_fill\",\"copies\":%1,\"readers\":%2,\"loans\":%3,"
                "\"seconds\":%4}\n")
                       .arg(copies)
                       .arg(readers)
                       .arg(loans)
                       .arg(fill.elapsed() / 1000.0);
            out.flush();
        }
        AppState state;
        state.WorkDate = QDate(2026, 12, 14);
        state.FeePayTime = 1;
        LendingService lending(db, state);
        ReturningService returning(db, state, 10);
        QRandomGenerator random(7);
        const qint64 firstShelfCopy = copies / 10 + heavy + 1;

        auto measure = [&](const QString &name, auto cardOf) {
            QList<double> lendMs, returnMs;
            for (int r = 0; r < rounds; ++r) {
                const QString card = cardOf();
                const QString barcode = QString::number(
                    firstShelfCopy + random.bounded(int(copies - firstShelfCopy)));
                QElapsedTimer t;
                t.start();
                LendingReader reader = lending.checkReader(card);
                const LendingCopy copy = lending.checkCopy(reader, barcode);
                const LendOutcome lent = lending.lend(reader, copy);
                lendMs << t.nsecsElapsed() / 1e6;
                if (!lent.ok)
                    continue; // a copy picked twice in a row is lent already
                t.restart();
                const ReturnLoan found = returning.lookupByBarcode(barcode);
                returning.returnLoan(found.loan.LTSJH, ReturnMode::ByCopy);
                returnMs << t.nsecsElapsed() / 1e6;
            }
            for (const auto &[what, ms] : { std::pair { QStringLiteral("lend"), lendMs },
                     std::pair { QStringLiteral("return"), returnMs } }) {
                const Figures f = figuresOf(ms);
                out << QStringLiteral(
                    "{\"name\":\"%1_%2\",\"copies\":%3,\"readers\":%4,\"loans\":%5,\"count\":%6,"
                    "\"median_ms\":%7,\"p99_ms\":%8,\"items_per_second\":%9,\"peak_kb\":%10}\n")
                           .arg(what, name)
                           .arg(copies)
                           .arg(readers)
                           .arg(loans)
                           .arg(ms.size())
                           .arg(f.median, 0, 'f', 3)
                           .arg(f.p99, 0, 'f', 3)
                           .arg(f.median > 0 ? 1000.0 / f.median : 0, 0, 'f', 0)
                           .arg(peakKb());
                out.flush();
            }
        };
        measure(QStringLiteral("any_reader"),
            [&] { return QString::number(2 + random.bounded(int(readers - 1))); });
        measure(
            QStringLiteral("reader_with_%1_loans").arg(heavy), [] { return QStringLiteral("1"); });
    } catch (const DbError &e) {
        QTextStream(stderr) << "circulation_bench: " << e.text() << "\n";
        return 1;
    }
    Interaction::install(nullptr);
    closeDatabase(kTsg);
    return 0;
}
