#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace lectora {

struct AppState;

// One row of TSG_DZYY: a title a reader suggested for purchase.
struct Recommendation
{
    qint64 row = 0; // the stored row (0: not stored yet)
    QString TITLE;
    QString ZRZ;
    QString CBZ;
    QString BBBC;
    QString ZPYZ; // language code, category "ZPYZ" of TSG_DMB
    QVariant CKJG; // reference price (money), null when none
    QString YYBZ;
    QDate YYSJ; // date entered
};

// A new suggestion is dated with the working date.
Recommendation newRecommendation(const AppState &state);

QList<Recommendation> readRecommendations(QSqlDatabase db); // in TITLE order
// Suggestions entered from `from` to `to`, both included, in date then title order.
QList<Recommendation> recommendationsBetween(QSqlDatabase db, const QDate &from, const QDate &to);

QString recommendationDeleteQuestion(const QString &title);

// The code picker's category and caption for the language.
inline const QString kLanguageCategory = QStringLiteral("ZPYZ");
inline const QString kLanguageCaption = QStringLiteral("作品语种");

} // namespace lectora
