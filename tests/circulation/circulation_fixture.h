#pragma once

// A small library for the circulation tests: one reader type, readers, titles with their
// copies, loans and calendar months, written straight into a fresh start database.

#include "circulation/circulation_records.h"
#include "platform/database_connection.h"
#include "platform/sql_query.h"
#include "test_tree.h"

#include <QSet>
#include <QSqlQuery>
#include <QtTest>

namespace lectora::test {

// Makes every `event` on `table` fail in the engine, as a full disk or a broken row would.
inline void breakWrites(
    QSqlDatabase db, const QString &table, const QString &event = QStringLiteral("INSERT"))
{
    execSql(db,
        QStringLiteral("CREATE TRIGGER break_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, "
                       "'broken'); END")
            .arg(table, event));
}

// A counter window shown and worked as the operator starts: the key of its mode, then
// `typed` and Enter in `field`. False when the window never became active.
template <typename Window>
bool typedAtTheCounter(Window &window, Qt::Key mode, QWidget *field, const QString &typed)
{
    window.QWidget::show();
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    QTest::keyClick(&window, mode);
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);
    return true;
}

// Another counter at work on the same library file, over a connection of its own.
class OtherDesk
{
public:
    explicit OtherDesk(QSqlDatabase library)
        : db(openDatabaseFile(kName, library.databaseName(), false))
    { }
    ~OtherDesk()
    {
        db = QSqlDatabase();
        closeDatabase(kName);
    }
    OtherDesk(const OtherDesk &) = delete;
    OtherDesk &operator=(const OtherDesk &) = delete;

    QSqlDatabase db;

private:
    static inline const QString kName = QStringLiteral("otherDesk");
};

class CirculationFixture
{
public:
    TestTree tree;
    FixedClock clock { QDateTime(QDate(2024, 3, 15), QTime(10, 0), Qt::UTC) };
    QSqlDatabase db;
    const QDate workDate { 2024, 3, 15 };

    CirculationFixture()
    {
        tree.openAsSuperUser();
        db = tree.db();
        AppState &s = tree.state();
        s.WorkDate = workDate;
        s.CardNoLength = 10;
        s.BarcodeLength = 15;
        s.FeePayTime = 0;
        s.FeeChargeMode = QStringLiteral("1");
        s.OverdueDayMode = QStringLiteral("0");
    }

    AppState &state() { return tree.state(); }

    // A reader type: card years, total limit, and per class (limit, days); classes not
    // named get `otherLimit` copies for `otherDays` days.
    void addType(const QString &name, int years, int total,
        const QHash<QString, QPair<int, int>> &classes = {}, int otherLimit = 2, int otherDays = 20)
    {
        QStringList fields { QStringLiteral("LXBH"), QStringLiteral("LXMC"),
            QStringLiteral("LT_LIMT"), QStringLiteral("LT_SUM") };
        QVariantList values { name.left(2), name, years, total };
        const QStringList all { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "KT", "N",
            "O", "P", "Q", "R", "S", "T", "U", "V", "X", "Z" };
        for (const QString &c : all) {
            const QPair<int, int> p = classes.value(c, { otherLimit, otherDays });
            fields << QStringLiteral("LT_") + c
                   << QStringLiteral("LT_") + c + QStringLiteral("_DAY");
            values << p.first << p.second;
        }
        QStringList marks;
        for (int i = 0; i < fields.size(); ++i)
            marks << QStringLiteral("?");
        execSql(db,
            QStringLiteral("INSERT INTO TSG_LTCS (%1) VALUES (%2)")
                .arg(fields.join(','), marks.join(',')),
            values);
    }

    void addReader(const QString &card, const QString &name, const QString &type, const QDate &sent,
        bool lost = false)
    {
        execSql(db,
            QStringLiteral(
                "INSERT INTO TSG_READER (ZJNO, READNAME, BMNAME, READLX, SENDDATE, LOSEBJ) "
                "VALUES (?, ?, ?, ?, ?, ?)"),
            { card, name, QStringLiteral("信息系"), textValue(type), dateToField(sent),
                lost ? 1 : 0 });
    }

    // A title with one copy; returns the copy's barcode.
    QString addCopy(const QString &barcode, const QString &flh,
        const QString &title = QStringLiteral("数据库原理"), bool lent = false,
        const QString &zxno = {}, double price = 25.5)
    {
        const QString key = QStringLiteral("RK") + barcode;
        execSql(db,
            QStringLiteral("INSERT INTO TSG_TSGC (SJHRK, TITLE, DYZRZ, CBZ, HDFS, FLH, SSH, FBS) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, 1)"),
            { key, title, QStringLiteral("王珊"), QStringLiteral("高等教育出版社"), price,
                textValue(flh), textValue(flh + QStringLiteral("/1")) });
        execSql(db,
            QStringLiteral(
                "INSERT INTO TSG_TXM (SJHRK, XH, TXMBH, JCYES, ZXNO) VALUES (?, 1, ?, ?, ?)"),
            { key, barcode, lent ? 1 : 0, textValue(zxno) });
        return barcode;
    }

    // An open loan written directly (and its copy marked lent); returns its key.
    QString addLoan(const QString &card, const QString &barcode, const QString &flh,
        const QDate &lent, const QDate &due, const QString &title = QStringLiteral("数据库原理"))
    {
        static int n = 0;
        const QString key = QStringLiteral("LTTEST%1").arg(++n);
        execSql(db,
            QStringLiteral(
                "INSERT INTO TSG_TSLT (LTSJH, ZJNO, READNAME, READLX, BMNAME, TXMBH, TITLE, SSH, "
                "TSFLH, JSDATE, YHDATE, HSDATE, HSBJ) VALUES (?, ?, '张三', '学生', '信息系', ?, "
                "?, ?, ?, ?, ?, ?, 0)"),
            { key, card, barcode, title, textValue(flh + QStringLiteral("/1")), textValue(flh),
                dateToField(lent), dateToField(due), dateToField(due) });
        execSql(db, QStringLiteral("UPDATE TSG_TXM SET JCYES = 1 WHERE TXMBH = ?"), { barcode });
        return key;
    }

    // One calendar month with the given open days.
    void addMonth(int year, int month, const QSet<int> &openDays)
    {
        QStringList fields { QStringLiteral("TYEAR"), QStringLiteral("TMONTH") };
        QVariantList values { QString::number(year),
            QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')) };
        const int last = QDate(year, month, 1).daysInMonth();
        for (int d = 1; d <= last; ++d) {
            fields << QStringLiteral("D%1").arg(d, 2, 10, QLatin1Char('0'));
            values << (openDays.contains(d) ? QStringLiteral("%1 .").arg(d) : QString::number(d));
        }
        QStringList marks;
        for (int i = 0; i < fields.size(); ++i)
            marks << QStringLiteral("?");
        execSql(db,
            QStringLiteral("INSERT INTO TSG_KGRL (%1) VALUES (%2)")
                .arg(fields.join(','), marks.join(',')),
            values);
    }

    // Weekdays of a month as open days.
    static QSet<int> weekdays(int year, int month)
    {
        QSet<int> days;
        for (int d = 1; d <= QDate(year, month, 1).daysInMonth(); ++d)
            if (QDate(year, month, d).dayOfWeek() <= 5)
                days.insert(d);
        return days;
    }

    QVariant value(const QString &sql, const QVariantList &values = {})
    {
        return scalar(db, sql, values);
    }
    int count(const QString &sql, const QVariantList &values = {})
    {
        return value(sql, values).toInt();
    }
    bool copyLent(const QString &barcode)
    {
        return count(QStringLiteral("SELECT JCYES FROM TSG_TXM WHERE TXMBH = ?"), { barcode }) != 0;
    }

    // Makes every write to `table` fail, as a full disk or a broken row would.
    void breakWrites(const QString &table, const QString &event = QStringLiteral("INSERT"))
    {
        test::breakWrites(db, table, event);
    }
};

} // namespace lectora::test
