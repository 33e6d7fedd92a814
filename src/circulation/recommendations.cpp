#include "circulation/recommendations.h"

#include "platform/database_error.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"

namespace lectora {

namespace {

QList<Recommendation> selectRecommendations(
    QSqlDatabase db, const QString &tail, const QVariantList &values)
{
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT Mey, TITLE, ZRZ, CBZ, BBBC, ZPYZ, CKJG, YYBZ, YYSJ FROM TSG_DZYY ")
            + tail,
        values);
    QList<Recommendation> list;
    while (q.next()) {
        Recommendation r;
        r.row = q.value(QStringLiteral("Mey")).toLongLong();
        r.TITLE = q.value(QStringLiteral("TITLE")).toString();
        r.ZRZ = q.value(QStringLiteral("ZRZ")).toString();
        r.CBZ = q.value(QStringLiteral("CBZ")).toString();
        r.BBBC = q.value(QStringLiteral("BBBC")).toString();
        r.ZPYZ = q.value(QStringLiteral("ZPYZ")).toString();
        r.CKJG = q.value(QStringLiteral("CKJG"));
        r.YYBZ = q.value(QStringLiteral("YYBZ")).toString();
        r.YYSJ = dateFromField(q.value(QStringLiteral("YYSJ")));
        list << r;
    }
    return list;
}

} // namespace

Recommendation newRecommendation(const AppState &state)
{
    Recommendation r;
    r.YYSJ = state.WorkDate;
    return r;
}

QList<Recommendation> readRecommendations(QSqlDatabase db)
{
    return selectRecommendations(db, QStringLiteral("ORDER BY TITLE"), {});
}

QList<Recommendation> recommendationsBetween(QSqlDatabase db, const QDate &from, const QDate &to)
{
    return selectRecommendations(db,
        QStringLiteral("WHERE YYSJ >= ? AND YYSJ <= ? ORDER BY YYSJ, TITLE"),
        { dateText(from), dateText(to) });
}

RecommendationSaveOutcome saveRecommendation(QSqlDatabase db, Recommendation &r)
{
    RecommendationSaveOutcome out;
    const QVariant price = moneyField(r.CKJG);
    const QVariantList values { textValue(r.TITLE), textValue(r.ZRZ), textValue(r.CBZ),
        textValue(r.BBBC), textValue(r.ZPYZ), price, textValue(r.YYBZ), dateToField(r.YYSJ) };
    try {
        if (r.row == 0) {
            QSqlQuery q = execSql(db,
                QStringLiteral(
                    "INSERT INTO TSG_DZYY (TITLE, ZRZ, CBZ, BBBC, ZPYZ, CKJG, YYBZ, YYSJ) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                values);
            r.row = q.lastInsertId().toLongLong();
        } else {
            execSql(db,
                QStringLiteral("UPDATE TSG_DZYY SET TITLE=?, ZRZ=?, CBZ=?, BBBC=?, ZPYZ=?, CKJG=?, "
                               "YYBZ=?, YYSJ=? WHERE Mey = ?"),
                values + QVariantList { r.row });
        }
        out.ok = true;
    } catch (const DbError &e) {
        out.engineText = e.text();
    }
    return out;
}

QString recommendationDeleteQuestion(const QString &title)
{
    return QStringLiteral("确认删除\"预约%1记录\"吗?").arg(title);
}

bool deleteRecommendation(QSqlDatabase db, qint64 row)
{
    try {
        execSql(db, QStringLiteral("DELETE FROM TSG_DZYY WHERE Mey = ?"), { row });
        return true;
    } catch (const DbError &) {
        return false;
    }
}

} // namespace lectora
