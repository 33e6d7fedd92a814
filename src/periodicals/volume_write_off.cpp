/*
 * Holds the database work behind volume write-off. It builds the list query that joins catalogued
 * titles (TSG_QKBM) to their bound volumes (TSG_QKBIND) and checks proposed write-off numbers
 * against those already stored. It also writes volumes off and restores them, one transaction per
 * call. Volumes are keyed by RKSJH and HDXH throughout. The tab splits the list by ZXNO: a held
 * volume has a null or empty number, a written-off volume a non-empty one. The question helpers
 * only format confirmation texts.
 */
#include "volume_write_off.h"

#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"

#include <QSqlQuery>

namespace lectora::periodicals {

namespace {

// Caps the placeholders per statement: 1200 numbers go out as chunks of 500, 500 and 200.
constexpr int kInChunk = 500; // bound values per IN list

} // namespace

BuiltStatement volumeListStatement(QSqlDatabase db, VolumeTab tab,
    const QList<QueryCondition> &conditions, const QStringList &allowedFields)
{
    QString sql = QStringLiteral(
        "SELECT A.FTITLE, A.CN, A.ISSN, A.TITLE, A.SKH, A.RKSJH, B.HDXH, B.ZXDATE, B.ZXNO, "
        "B.QQH, B.DGDJ, B.JH, B.QH, B.NF, B.ZXREASON, B.BINDBH "
        "FROM TSG_QKBM A, TSG_QKBIND B WHERE (A.RKSJH = B.RKSJH) AND ");
    // IFNULL makes a null number and an empty number both count as held, so a volume cleared by
    // restoreVolumes lands on the Holdings tab.
    sql += tab == VolumeTab::Holdings ? QStringLiteral("(IFNULL(B.ZXNO, '') = '')")
                                      : QStringLiteral("(IFNULL(B.ZXNO, '') <> '')");
    QVariantList values;
    if (!conditions.isEmpty()) {
        // The shared builder checks the fields and binds the values; its conditions are
        // bracketed so that an "or" never loosens the join or the tab.
        const BuiltStatement built
            = buildQueryStatement(db, QStringLiteral("TSG_QKBM"), conditions, {}, allowedFields);
        const QString marker = QStringLiteral(" WHERE ");
        // The first " WHERE " in the builder's SQL is taken as the start of its conditions;
        // without one the statement is refused.
        const qsizetype at = built.sql.indexOf(marker);
        if (at < 0)
            throw QueryBuildError { QStringLiteral("没有查询条件") };
        QString where = built.sql.mid(at + marker.size());
        // For example, "… WHERE A = ? OR B = ?" becomes " AND (A = ? OR B = ?)". The fixed part
        // binds nothing, so the builder's values keep their positions.
        sql += QStringLiteral(" AND (") + where + QLatin1Char(')');
        values = built.values;
    }
    sql += QStringLiteral(" ORDER BY A.SKH, B.HDXH");
    return { sql, values };
}

std::optional<QString> usedVolumeWriteoffNumber(QSqlDatabase db, const QStringList &numbers)
{
    for (qsizetype at = 0; at < numbers.size(); at += kInChunk) {
        // mid() returns a shorter list for the last chunk, so the count of "?" matches its size.
        const QStringList chunk = numbers.mid(at, kInChunk);
        QVariantList values;
        for (const QString &n : chunk)
            values << n.trimmed();
        // Both the stored and the proposed numbers are trimmed, so surrounding spaces never hide a
        // match.
        QSqlQuery q = execSql(db,
            QStringLiteral("SELECT TRIM(ZXNO) AS N FROM TSG_QKBIND WHERE TRIM(ZXNO) IN (")
                + QStringList(chunk.size(), QStringLiteral("?")).join(QLatin1Char(','))
                + QLatin1Char(')'),
            values);
        QStringList used;
        while (q.next())
            used << q.value(QStringLiteral("N")).toString();
        // Matches are reported in the caller's order and as the caller wrote them, untrimmed. The
        // first chunk with a hit ends the search.
        for (const QString &n : chunk)
            if (used.contains(n.trimmed()))
                return n;
    }
    return std::nullopt;
}

void writeOffVolumes(QSqlDatabase db, const QList<VolumeKey> &volumes, const QStringList &numbers,
    const QDate &date, const QString &reason)
{
    // If an UPDATE throws, commit() is never reached.
    Transaction transaction(db);
    for (qsizetype i = 0; i < volumes.size(); ++i)
        execSql(db,
            QStringLiteral("UPDATE TSG_QKBIND SET ZXNO = ?, ZXDATE = ?, ZXREASON = ? "
                           "WHERE RKSJH = ? AND HDXH = ?"),
            { textValue(numbers.value(i)), dateToField(date), textValue(reason),
                volumes.at(i).RKSJH, volumes.at(i).HDXH });
    transaction.commit();
}

void restoreVolumes(QSqlDatabase db, const QList<VolumeKey> &volumes)
{
    Transaction transaction(db);
    for (const VolumeKey &v : volumes)
        execSql(db,
            QStringLiteral("UPDATE TSG_QKBIND SET ZXNO = NULL, ZXDATE = NULL, ZXREASON = NULL "
                           "WHERE RKSJH = ? AND HDXH = ?"),
            { v.RKSJH, v.HDXH });
    transaction.commit();
}

QString wholeListWriteoffQuestion(int count)
{
    // The count fills %1, and the surrounding spaces are part of the text shown.
    return QStringLiteral("  没有选择两本以上的期刊，要注销列表中全部%1本期刊吗？  ").arg(count);
}

QString wholeListRestoreQuestion(int count)
{
    return QStringLiteral("  没有选择期刊，要恢复列表中全部%1本期刊吗？  ").arg(count);
}

QString restoreVolumeQuestion(const QString &BINDBH)
{
    return QStringLiteral("真要恢复条码号为'") + BINDBH + QStringLiteral("的记录\"吗?");
}

} // namespace lectora::periodicals
