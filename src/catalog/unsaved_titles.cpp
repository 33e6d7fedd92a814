/*
 * Keeps a note of each title whose copies were entered before the title itself was first stored,
 * one note table for catalogue records and one for staged records. noteUnsavedTitle adds a note
 * and forgetUnsavedTitle drops it. A TitleBeingAdded guard registers its key in a set shared by
 * the whole process while an add is open, so that the cleanup skips that key.
 * removeCopiesOfUnsavedTitles walks the notes in one transaction: it drops notes for titles that
 * were stored after all, and otherwise deletes the copies that are not lent out, together with
 * their TSG_TXMCK rows. removeAndTellCopiesOfUnsavedTitles runs it as a guarded action and reports
 * the result.
 */
#include "catalog/unsaved_titles.h"

#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "platform/transaction.h"
#include "shell/guarded_action.h"

#include <QDebug>
#include <QSet>
#include <QTimer>

namespace lectora {

namespace {

// Where each kind keeps its notes, its records and its copies. The notes live in the
// library itself, so that they are written and forgotten in the transactions of the
// copies and the record they speak of.
struct KindTables
{
    QString notes;
    QString records;
    QString copies;
};

KindTables tablesOf(CopiesOf kind)
{
    // Every kind other than StagedRecord falls to the catalogue's tables.
    if (kind == CopiesOf::StagedRecord)
        return { QStringLiteral("TSG_UNSAVEDSTAGED"), QStringLiteral("TSG_SMYB"),
            QStringLiteral("TSG_YBTXM") };
    return { QStringLiteral("TSG_UNSAVEDTITLE"), QStringLiteral("TSG_TSGC"),
        QStringLiteral("TSG_TXM") };
}

QSet<QString> &titlesBeingAdded()
{
    // A single set for the process, shared by every window, so one window's opening cannot clear
    // copies that another window is still adding.
    static QSet<QString> keys;
    return keys;
}

} // namespace

void noteUnsavedTitle(QSqlDatabase db, const QString &titleKey, CopiesOf kind)
{
    const QString notes = tablesOf(kind).notes;
    // The note table is created on first use; the primary key and INSERT OR IGNORE make noting the
    // same key twice harmless.
    execSql(db,
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (SJHRK TEXT PRIMARY KEY NOT NULL)")
            .arg(notes));
    execSql(
        db, QStringLiteral("INSERT OR IGNORE INTO %1 (SJHRK) VALUES (?)").arg(notes), { titleKey });
}

void forgetUnsavedTitle(QSqlDatabase db, const QString &titleKey, CopiesOf kind)
{
    const QString notes = tablesOf(kind).notes;
    // Forgetting before any note was ever written finds no table and does nothing.
    if (tableExists(db, notes))
        execSql(db, QStringLiteral("DELETE FROM %1 WHERE SJHRK = ?").arg(notes), { titleKey });
}

TitleBeingAdded::TitleBeingAdded(QString titleKey)
    : m_key(std::move(titleKey))
{
    // Registered for the guard's lifetime and removed in the destructor.
    titlesBeingAdded().insert(m_key);
}

TitleBeingAdded::~TitleBeingAdded()
{
    titlesBeingAdded().remove(m_key);
}

UnsavedCopiesRemoval removeCopiesOfUnsavedTitles(QSqlDatabase db, CopiesOf kind)
{
    const KindTables tables = tablesOf(kind);
    UnsavedCopiesRemoval removal;
    if (!tableExists(db, tables.notes))
        return removal;
    const QStringList noted
        = stringColumn(db, QStringLiteral("SELECT SJHRK FROM %1 ORDER BY SJHRK").arg(tables.notes));
    if (noted.isEmpty())
        return removal;

    // All the deletions and forgotten notes for every key are committed together at the end.
    Transaction transaction(db);
    for (const QString &key : noted) {
        if (titlesBeingAdded().contains(key))
            continue;
        if (scalar(
                db, QStringLiteral("SELECT 1 FROM %1 WHERE SJHRK = ?").arg(tables.records), { key })
                .isValid()) {
            // Stored after all: its copies are the record's.
            forgetUnsavedTitle(db, key, kind);
            continue;
        }
        // Copies with a non-zero JCYES are lent out and are kept; both lists are read before the
        // deletes so they can be reported.
        const QStringList lent = stringColumn(db,
            QStringLiteral("SELECT TXMBH FROM %1 WHERE SJHRK = ? AND IFNULL(JCYES, 0) <> 0 "
                           "ORDER BY XH, Mey")
                .arg(tables.copies),
            { key });
        const QStringList copies = stringColumn(db,
            QStringLiteral("SELECT TXMBH FROM %1 WHERE SJHRK = ? AND IFNULL(JCYES, 0) = 0 "
                           "ORDER BY XH, Mey")
                .arg(tables.copies),
            { key });
        // Rows in TSG_TXMCK for the key are deleted unless their accession number belongs to one
        // of the lent copies, which still exist.
        execSql(db,
            QStringLiteral("DELETE FROM TSG_TXMCK WHERE SJHRK = ? AND TXMBH NOT IN (SELECT TXMBH "
                           "FROM %1 WHERE SJHRK = ? AND IFNULL(JCYES, 0) <> 0)")
                .arg(tables.copies),
            { key, key });
        execSql(db,
            QStringLiteral("DELETE FROM %1 WHERE SJHRK = ? AND IFNULL(JCYES, 0) = 0")
                .arg(tables.copies),
            { key });
        // A title with lent copies keeps its note, so a later opening tries again after they are
        // returned.
        if (lent.isEmpty())
            forgetUnsavedTitle(db, key, kind);
        // A note that had no copies at all is forgotten without being reported.
        if (!copies.isEmpty() || !lent.isEmpty())
            removal.titles << key;
        removal.copies << copies;
        removal.lentKept << lent;
    }
    transaction.commit();

    // An empty logLine means there is nothing to report, and removeAndTellCopiesOfUnsavedTitles
    // shows nothing.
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

void removeAndTellCopiesOfUnsavedTitles(QWidget *window, QSqlDatabase db, CopiesOf kind)
{
    // A failure here (a read-only library) is told and the window opens all the same.
    runAction(window, [&] {
        const UnsavedCopiesRemoval removal = removeCopiesOfUnsavedTitles(db, kind);
        if (removal.logLine.isEmpty())
            return;
        // Told once the window is up: the box the main window shows while it builds the
        // window stays on top and would cover the message's button.
        const QString text = removal.logLine
            + QStringLiteral("。\n这些复本是为一条没有保存下来的新书目录入的，"
                             "它们的登记号现在可以重新使用。");
        // A zero-delay timer tied to the window shows the message after the build finishes, and it
        // is dropped if the window is destroyed first.
        QTimer::singleShot(
            0, window, [window, text] { showMessage(window, text, MessageIcon::Information); });
    });
}

} // namespace lectora
