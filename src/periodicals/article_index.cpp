/*
 * Holds the rules and queries behind the article index on TSG_QKZTC: which typed articles may be
 * posted, which fields a new article takes from a catalogued title or from the article before it,
 * and how the article search is built and run. articleCarriedFields is the one list nextArticle
 * copies, so a caller that gathers current values by that list stays in step with it.
 * articleCondition makes a TitleSearchCondition whose placeholders and values are in matching
 * order, and searchArticles appends its text to the statement.
 */
#include "article_index.h"

#include "periodical_tables.h"

#include "platform/sql_query.h"
#include "shell/keyed_list_model.h"

#include <QSqlQueryModel>

namespace lectora::periodicals {

bool articleHasText(const QString &WZPM, const QString &WZZTC)
{
    // Only whitespace counts as empty, so WZPM "  " with WZZTC "经济" is kept.
    return !WZPM.trimmed().isEmpty() || !WZZTC.trimmed().isEmpty();
}

bool isArticleYear(const QString &DGYEAR)
{
    bool ok = false;
    // Trimmed first, so " 2020 " is a year while "2020a" fails toInt; a blank year passes.
    DGYEAR.trimmed().toInt(&ok);
    return ok || DGYEAR.trimmed().isEmpty();
}

QString articleDeleteQuestion(const QString &title)
{
    return QStringLiteral("确认删除期刊《") + title + QStringLiteral("》的记录吗?");
}

QVariantMap articleFromTitle(const QSqlRecord &title)
{
    QVariantMap row;
    // QKNO is not among these fields, unlike articleCarriedFields.
    for (const char *field : { "TITLE", "SKH", "BJB", "ZRZ", "DGYEAR", "RKSJH" })
        row.insert(QLatin1String(field), title.value(QLatin1String(field)));
    return row;
}

QStringList articleCarriedFields()
{
    return { QStringLiteral("TITLE"), QStringLiteral("SKH"), QStringLiteral("ZRZ"),
        QStringLiteral("BJB"), QStringLiteral("DGYEAR"), QStringLiteral("QKNO"),
        QStringLiteral("RKSJH") };
}

QVariantMap nextArticle(const QVariantMap &current)
{
    QVariantMap row;
    // A field missing from `current` is inserted as an invalid QVariant.
    for (const QString &field : articleCarriedFields())
        row.insert(field, current.value(field));
    return row;
}

void searchCatalogueTitles(QSqlDatabase db, const QString &title, const QString &responsible,
    const QString &issn, QSqlQueryModel *result)
{
    searchTitlesContaining(db, QStringLiteral("SELECT * FROM TSG_QKBM WHERE 1 = 1"),
        QStringLiteral("SKH, RKSJH"), title, responsible, issn, result);
}

TitleSearchCondition articleCondition(const ArticleSearchTexts &texts)
{
    TitleSearchCondition c;
    auto field = [&](const char *name, const QString &typed) {
        // An empty text adds neither clause nor value, which keeps each placeholder matched to its
        // value.
        if (typed.isEmpty())
            return;
        if (!c.where.isEmpty())
            c.where += QStringLiteral(" and ");
        // Only the fixed column name is spliced in; the typed text is always bound. For TITLE "经济"
        // and WZPM "增长" in containing mode: "(INSTR(TITLE, ?) > 0) and (INSTR(WZPM, ?) > 0)" with
        // values ["经济", "增长"].
        c.where += texts.containing ? QStringLiteral("(INSTR(%1, ?) > 0)").arg(QLatin1String(name))
                                    : QStringLiteral("(%1 = ?)").arg(QLatin1String(name));
        c.values << typed;
    };
    field("TITLE", texts.TITLE);
    field("SKH", texts.SKH);
    field("WZPM", texts.WZPM);
    field("WZZTC", texts.WZZTC);
    return c;
}

void searchArticles(QSqlDatabase db, const TitleSearchCondition &condition, QSqlQueryModel *result)
{
    QString sql = QStringLiteral("SELECT * FROM TSG_QKZTC");
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition.where;
    // A keyed list reads its keys alone, and the rows as they are drawn.
    if (auto *keyed = qobject_cast<KeyedListModel *>(result))
        keyed->setStatement({ sql, condition.values }, { QStringLiteral("rowid") });
    else
        result->setQuery(execScrollableSql(db, sql, condition.values));
    // Every row is read, so rowCount() gives the whole result to callers that show a count.
    fetchAllRows(*result);
}

} // namespace lectora::periodicals
