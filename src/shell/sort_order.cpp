/*
 * Converts a sort order between three forms: readable text joined by "+", SortEntry lists, and
 * padded lines of the order list ending in an arrow. buildSortOrder maps captions to field names
 * using the rows that sortFieldsOf reads from Fsysdata. isAcceptedOrderClause checks a stored
 * clause against a whitelist of fields before it is used.
 */
#include "sort_order.h"

#include "platform/gbk.h"
#include "platform/sql_query.h"

#include <QRegularExpression>

namespace lectora {

namespace {
const QString kDescending = QStringLiteral("降序");
const QString kUp = QStringLiteral("↑");
const QString kDown = QStringLiteral("↓");
constexpr int kCaptionColumns = 25;
} // namespace

// "正题名+登记号 降序" gives two entries, the second descending with caption "登记号"; text of blanks only
// gives none, while "a++b" yields an entry with an empty caption.
QList<SortEntry> parseSortOrderText(const QString &text)
{
    QList<SortEntry> entries;
    if (text.trimmed().isEmpty())
        return entries;
    for (const QString &part : text.split(QLatin1Char('+'))) {
        SortEntry entry;
        entry.descending = part.contains(kDescending);
        QString caption = part;
        if (entry.descending)
            caption = caption.left(caption.lastIndexOf(kDescending));
        entry.caption = caption.trimmed();
        entries << entry;
    }
    return entries;
}

SortOrder buildSortOrder(const QList<SortEntry> &entries, const QList<SortField> &fields)
{
    QStringList names;
    QStringList captions;
    for (const SortEntry &entry : entries) {
        const QString caption = entry.caption.trimmed();
        // The first dictionary field whose trimmed caption matches (case-blind) wins; an entry
        // with no match adds nothing.
        for (const SortField &f : fields) {
            if (f.caption.trimmed().compare(caption, Qt::CaseInsensitive) == 0) {
                names << (entry.descending ? f.field + QStringLiteral(" DESC") : f.field);
                // The text keeps the entry's own spelling of the caption, not the dictionary's.
                captions << (entry.descending ? caption + QLatin1Char(' ') + kDescending : caption);
                break;
            }
        }
    }
    SortOrder order;
    // With no matched entry both the clause and the text stay empty.
    if (!names.isEmpty())
        order.clause = QStringLiteral("ORDER BY ") + names.join(QLatin1Char(','));
    order.text = captions.join(QLatin1Char('+'));
    return order;
}

QString sortEntryLine(const SortEntry &entry)
{
    // A caption of four Chinese characters counts 8 columns and gets 17 spaces; a caption of 25
    // columns or more still gets one.
    const int pad = kCaptionColumns - gbkLength(entry.caption);
    return entry.caption + QString(qMax(pad, 1), QLatin1Char(' '))
        + (entry.descending ? kDown : kUp);
}

SortEntry sortEntryOfLine(const QString &line)
{
    QString text = line;
    // Only the last character is checked; a line ending in neither arrow is taken whole as
    // ascending.
    const bool descending = text.endsWith(kDown);
    if (text.endsWith(kDown) || text.endsWith(kUp))
        text.chop(1);
    return { text.trimmed(), descending };
}

QList<SortField> sortFieldsOf(QSqlDatabase db, const QString &table)
{
    QList<SortField> fields;
    // The table is bound as a parameter rather than pasted into the statement.
    QSqlQuery rows = execSql(
        db, QStringLiteral("SELECT Ffield, FcName FROM Fsysdata WHERE Ftable = ?"), { table });
    while (rows.next())
        fields << SortField { rows.value(QStringLiteral("Ffield")).toString(),
            rows.value(QStringLiteral("FcName")).toString() };
    return fields;
}

bool isAcceptedOrderClause(const QString &clause, const QStringList &fields)
{
    const QString text = clause.trimmed();
    if (text.isEmpty())
        return true;
    static const QRegularExpression head(QStringLiteral("^ORDER\\s+BY\\s+(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // "ORDER BY Ftitle DESC, Fno" passes when both names are in fields; "ORDER BY Ftitle, 1" fails
    // because a name must start with a letter or "_", and a trailing comma leaves an empty part
    // that fails too.
    static const QRegularExpression item(
        QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)(\\s+(ASC|DESC))?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(text);
    if (!m.hasMatch())
        return false;
    const QStringList parts = m.captured(1).split(QLatin1Char(','));
    for (const QString &part : parts) {
        const QRegularExpressionMatch f = item.match(part.trimmed());
        if (!f.hasMatch() || !fields.contains(f.captured(1), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

} // namespace lectora
