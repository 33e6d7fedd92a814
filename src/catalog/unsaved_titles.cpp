#include "catalog/unsaved_titles.h"

#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "platform/transaction.h"

#include <QDebug>
#include <QSet>

namespace lectora {

namespace {

// The notes live in the library itself, so that they are written and forgotten in the
// transactions of the copies and the title they speak of.
const QString kNotes = QStringLiteral("TSG_UNSAVEDTITLE");

QSet<QString> &titlesBeingAdded()
{
    static QSet<QString> keys;
    return keys;
}

} // namespace

void noteUnsavedTitle(QSqlDatabase db, const QString &titleKey)
{
    execSql(db,
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (SJHRK TEXT PRIMARY KEY NOT NULL)")
            .arg(kNotes));
    execSql(db, QStringLiteral("INSERT OR IGNORE INTO %1 (SJHRK) VALUES (?)").arg(kNotes),
        { titleKey });
}

void forgetUnsavedTitle(QSqlDatabase db, const QString &titleKey)
{
    if (tableExists(db, kNotes))
        execSql(db, QStringLiteral("DELETE FROM %1 WHERE SJHRK = ?").arg(kNotes), { titleKey });
}

TitleBeingAdded::TitleBeingAdded(QString titleKey)
    : m_key(std::move(titleKey))
{
    titlesBeingAdded().insert(m_key);
}

TitleBeingAdded::~TitleBeingAdded()
{
    titlesBeingAdded().remove(m_key);
}

UnsavedCopiesRemoval removeCopiesOfUnsavedTitles(QSqlDatabase db)
{
    UnsavedCopiesRemoval removal;
    if (!tableExists(db, kNotes))
        return removal;
    const QStringList noted
        = stringColumn(db, QStringLiteral("SELECT SJHRK FROM %1 ORDER BY SJHRK").arg(kNotes));
    if (noted.isEmpty())
        return removal;

    Transaction transaction(db);
    for (const QString &key : noted) {
        if (titlesBeingAdded().contains(key))
            continue;
        if (scalar(db, QStringLiteral("SELECT 1 FROM TSG_TSGC WHERE SJHRK = ?"), { key })
                .isValid()) {
            // Stored after all: its copies are the title's.
            forgetUnsavedTitle(db, key);
            continue;
        }
        const QStringList lent = stringColumn(db,
            QStringLiteral("SELECT TXMBH FROM TSG_TXM WHERE SJHRK = ? AND IFNULL(JCYES, 0) <> 0 "
                           "ORDER BY XH, Mey"),
            { key });
        const QStringList copies = stringColumn(db,
            QStringLiteral("SELECT TXMBH FROM TSG_TXM WHERE SJHRK = ? AND IFNULL(JCYES, 0) = 0 "
                           "ORDER BY XH, Mey"),
            { key });
        execSql(db,
            QStringLiteral("DELETE FROM TSG_TXMCK WHERE SJHRK = ? AND TXMBH NOT IN (SELECT TXMBH "
                           "FROM TSG_TXM WHERE SJHRK = ? AND IFNULL(JCYES, 0) <> 0)"),
            { key, key });
        execSql(db, QStringLiteral("DELETE FROM TSG_TXM WHERE SJHRK = ? AND IFNULL(JCYES, 0) = 0"),
            { key });
        if (lent.isEmpty())
            forgetUnsavedTitle(db, key);
        if (!copies.isEmpty() || !lent.isEmpty())
            removal.titles << key;
        removal.copies << copies;
        removal.lentKept << lent;
    }
    transaction.commit();

    if (removal.titles.isEmpty())
        return removal;
    removal.logLine = QStringLiteral("删除了从未保存的新书目 %1 留下的复本 %2")
                          .arg(removal.titles.join(QLatin1Char(',')),
                              removal.copies.isEmpty() ? QStringLiteral("（无）")
                                                       : removal.copies.join(QLatin1Char(',')));
    if (!removal.lentKept.isEmpty())
        removal.logLine += QStringLiteral("；已借出的 %1 留待归还")
                               .arg(removal.lentKept.join(QLatin1Char(',')));
    qInfo().noquote() << QStringLiteral("lectora:") << removal.logLine;
    return removal;
}

} // namespace lectora
