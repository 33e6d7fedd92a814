#pragma once

#include "periodical_title_search_dialog.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariantMap>

class QSqlQueryModel;

namespace lectora::periodicals {

// Refused post of an article without article title and subject words: such a row could
// never be found by the subject search.
inline const QString kArticleTextMissing = QStringLiteral("  文章篇名和主题词不能都为空！  ");
// An article is kept only with an article title or subject words.
bool articleHasText(const QString &WZPM, const QString &WZZTC);

// Refused post of an article whose year is no whole number: the year lists and searches
// could never find it.
inline const QString kArticleYearNotWhole = QStringLiteral("出版年必须是整数!");
// A year as typed: empty, or a whole number.
bool isArticleYear(const QString &DGYEAR);

QString articleDeleteQuestion(const QString &title);

// The fields the first article of a periodical takes from the picked catalogued title,
// and the fields the next article takes from the current one (same issue).
QVariantMap articleFromTitle(const QSqlRecord &title);
QVariantMap nextArticle(const QVariantMap &current);
// The fields nextArticle() copies.
QStringList articleCarriedFields();

// The catalogued titles whose title, responsible party and ISSN contain the typed texts,
// in call-number order. Throws DbError.
void searchCatalogueTitles(QSqlDatabase db, const QString &title, const QString &responsible,
    const QString &issn, QSqlQueryModel *result);

// The texts of the article search; empty ones set no condition.
struct ArticleSearchTexts
{
    QString WZZTC; // subject words
    QString WZPM; // article title
    QString TITLE; // periodical title
    QString SKH; // call number
    bool containing = false;
};
// The condition on TSG_QKZTC, joined with "and" in the order TITLE, SKH, WZPM, WZZTC;
// in containing mode a column matches a text it holds anywhere, also inside a longer word.
TitleSearchCondition articleCondition(const ArticleSearchTexts &texts);
// The articles meeting `condition` (all of them when it is empty), as they are stored.
void searchArticles(QSqlDatabase db, const TitleSearchCondition &condition, QSqlQueryModel *result);

} // namespace lectora::periodicals
