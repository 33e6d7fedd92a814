#include "circulation/recommendations.h"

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

QString recommendationDeleteQuestion(const QString &title)
{
    return QStringLiteral("确认删除\"预约%1记录\"吗?").arg(title);
}

} // namespace lectora
