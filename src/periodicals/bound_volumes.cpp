/*
 * Reads and writes the TSG_QKBIND rows that record a periodical title's bound volumes, keyed by
 * the title's RKSJH and a per-title sequence number HDXH. Inserts and deletes run in one
 * transaction with a recount that stores the title's number of volumes in HDCS of its title table.
 * Helpers propose the next registration numbers, find the highest sequence number and the last
 * volume's 卷 and 年份, and check whether a registration number is already taken.
 */
#include "bound_volumes.h"

#include "periodical_tables.h"

#include "platform/database_error.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"

#include <QSqlQuery>

namespace lectora::periodicals {

namespace {

// The title tables a volume count is kept in; the name goes into a statement. Any other
// name is the program's own error, which a release build refuses rather than run.
QString checkedTitleTable(const QString &table)
{
    // The comparison ignores case, but the constant itself is returned, so the statement names one
    // of the two tables exactly.
    if (table.compare(kPreCatalogue, Qt::CaseInsensitive) == 0)
        return kPreCatalogue;
    if (table.compare(kCatalogue, Qt::CaseInsensitive) == 0)
        return kCatalogue;
    Q_ASSERT_X(false, "checkedTitleTable", qUtf8Printable(table));
    throw DbError(10024, QStringLiteral("不是期刊题名表: ") + table);
}

void recountVolumes(QSqlDatabase db, const QString &titleTable, const QString &RKSJH)
{
    // The same RKSJH is bound twice: once for the count and once to pick the title row.
    execSql(db,
        QStringLiteral("UPDATE %1 SET HDCS = (SELECT COUNT(*) FROM TSG_QKBIND WHERE RKSJH = ?) "
                       "WHERE RKSJH = ?")
            .arg(checkedTitleTable(titleTable)),
        { RKSJH, RKSJH });
}

QVariant priceField(const QString &typed)
{
    // Text that parseMoneyFen rejects is stored as NULL rather than as zero.
    const std::optional<qint64> fen = parseMoneyFen(typed.trimmed());
    return fen ? fenToField(*fen) : QVariant();
}

} // namespace

QString nextDigitString(const QString &number)
{
    QString digits = number;
    // Adds one with carry from the right and keeps the length, so 0199 becomes 0200; when every
    // digit is 9 a leading 1 is added, so 999 becomes 1000 and an empty string becomes 1.
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits.at(i) != QLatin1Char('9')) {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + digits;
}

QStringList proposedRegistrationNumbers(QSqlDatabase db, int length, int count)
{
    // Numbers of the proper length compare as digit strings exactly as they do as
    // numbers, so the text maximum is the numeric one.
    QString number = scalar(db,
        QStringLiteral("SELECT MAX(BINDBH) FROM TSG_QKBIND WHERE LENGTH(BINDBH) = ? "
                       "AND BINDBH NOT GLOB '*[^0-9]*'"),
        { length })
                         .toString();
    // With no matching number the count starts from 0, so the first proposal is 1 padded to the
    // length.
    if (number.isEmpty())
        number = QStringLiteral("0");
    QStringList numbers;
    for (int i = 0; i < count; ++i) {
        number = nextDigitString(number);
        // For example, length 6 and a maximum of 000123 give 000124, then 000125; rightJustified
        // does not truncate, so 999999 is followed by the seven-digit 1000000.
        numbers << number.rightJustified(length, QLatin1Char('0'));
    }
    return numbers;
}

int highestVolumeNo(QSqlDatabase db, const QString &RKSJH)
{
    // A title with no volumes gives 0, so its first volume is numbered 1.
    return scalar(db, QStringLiteral("SELECT IFNULL(MAX(HDXH), 0) FROM TSG_QKBIND WHERE RKSJH = ?"),
        { RKSJH })
        .toInt();
}

BoundVolume lastVolume(QSqlDatabase db, const QString &RKSJH)
{
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT JH, NF FROM TSG_QKBIND WHERE RKSJH = ? ORDER BY HDXH DESC LIMIT 1"),
        { RKSJH });
    BoundVolume model;
    // With no earlier volume, JH and NF stay empty.
    if (q.next()) {
        model.JH = q.value(QStringLiteral("JH")).toString();
        model.NF = q.value(QStringLiteral("NF")).toString();
    }
    return model;
}

bool registrationNumberUsed(
    QSqlDatabase db, const QString &BINDBH, const QString &RKSJH, int exceptHDXH)
{
    // Counts the rows with this number other than (RKSJH, exceptHDXH); an empty RKSJH binds NULL,
    // and IS matches NULL only to NULL, so every row with a set RKSJH is then counted.
    return scalar(db,
               QStringLiteral("SELECT COUNT(*) FROM TSG_QKBIND WHERE BINDBH = ? "
                              "AND NOT (RKSJH IS ? AND HDXH = ?)"),
               { BINDBH, RKSJH.isEmpty() ? QVariant() : QVariant(RKSJH), exceptHDXH })
               .toInt()
        > 0;
}

void addBoundVolume(QSqlDatabase db, const QString &titleTable, const QString &RKSJH, int HDXH,
    const BoundVolume &volume)
{
    // The insert and the recount commit together; commit is reached only after both statements
    // return.
    Transaction transaction(db);
    execSql(db,
        QStringLiteral("INSERT INTO TSG_QKBIND (BINDBH, JH, HDXH, DGDJ, RKSJH, NF, QH, QQH) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        { textValue(volume.BINDBH), textValue(volume.JH), HDXH, priceField(volume.DGDJ), RKSJH,
            textValue(volume.NF), textValue(volume.QH), textValue(volume.QQH) });
    recountVolumes(db, titleTable, RKSJH);
    transaction.commit();
}

void deleteBoundVolume(QSqlDatabase db, const QString &titleTable, const QString &RKSJH, int HDXH)
{
    Transaction transaction(db);
    execSql(
        db, QStringLiteral("DELETE FROM TSG_QKBIND WHERE RKSJH = ? AND HDXH = ?"), { RKSJH, HDXH });
    recountVolumes(db, titleTable, RKSJH);
    transaction.commit();
}

void updateBoundVolume(QSqlDatabase db, const QString &RKSJH, int HDXH, const BoundVolume &volume)
{
    // The row count does not change, so unlike add and delete there is no recount and no
    // transaction.
    execSql(db,
        QStringLiteral("UPDATE TSG_QKBIND SET JH = ?, QH = ?, NF = ?, QQH = ?, DGDJ = ?, "
                       "BINDBH = ? WHERE RKSJH = ? AND HDXH = ?"),
        { textValue(volume.JH), textValue(volume.QH), textValue(volume.NF), textValue(volume.QQH),
            priceField(volume.DGDJ), textValue(volume.BINDBH), RKSJH, HDXH });
}

} // namespace lectora::periodicals
