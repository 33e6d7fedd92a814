#include "circulation/recommendations.h"

#include "platform/database.h"
#include "shell/app_state.h"

#include <cmath>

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
        r.row = q.value(0).toLongLong();
        r.TITLE = q.value(1).toString();
        r.ZRZ = q.value(2).toString();
        r.CBZ = q.value(3).toString();
        r.BBBC = q.value(4).toString();
        r.ZPYZ = q.value(5).toString();
        r.CKJG = q.value(6);
        r.YYBZ = q.value(7).toString();
        r.YYSJ = QDate::fromString(q.value(8).toString(), Qt::ISODate);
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
        { from.toString(Qt::ISODate), to.toString(Qt::ISODate) });
}

RecommendationSaveOutcome saveRecommendation(QSqlDatabase db, Recommendation &r)
{
    RecommendationSaveOutcome out;
    const QVariant price = r.CKJG.isNull() || r.CKJG.toString().trimmed().isEmpty()
        ? QVariant()
        : QVariant(double(std::llround(r.CKJG.toDouble() * 100)) / 100.0);
    const QVariantList values { textValue(r.TITLE), textValue(r.ZRZ), textValue(r.CBZ),
        textValue(r.BBBC), textValue(r.ZPYZ), price, textValue(r.YYBZ),
        r.YYSJ.isValid() ? QVariant(r.YYSJ.toString(Qt::ISODate)) : QVariant() };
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
