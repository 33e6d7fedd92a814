/*
 * Builds the SQL behind the circulation queries and fills the work table with one title's copies.
 * The statements are strings with bound values for the caller to run. fillTitleCopies writes
 * TSGTMP.tsg_ltcxsm, which titleCopiesStatement then reads.
 */
#include "circulation/circulation_queries.h"

#include "platform/database_error.h"
#include "platform/dictionary.h"
#include "platform/gbk.h"
#include "platform/library_database.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "platform/transaction.h"

#include <QSqlQuery>

namespace lectora {

namespace {

const QString kWorkTable = QStringLiteral("tsg_ltcxsm");
constexpr int kReasonBytes = 6;

// Each name becomes ", NULL AS name"; an empty list gives an empty string.
QString placeholders(const QStringList &computed)
{
    QString text;
    for (const QString &name : computed)
        text += QStringLiteral(", NULL AS ") + name;
    return text;
}

} // namespace

BuiltStatement withComputedColumns(const BuiltStatement &statement, const QStringList &computed)
{
    BuiltStatement result = statement;
    // The builder's statements begin so; the columns go in before FROM, leaving the
    // conditions and the order as they are.
    const QString head = QStringLiteral("SELECT * FROM ");
    // Example: "SELECT * FROM TSG_READER WHERE X ORDER BY Y" with JSZS and SHRQ becomes "SELECT *,
    // NULL AS JSZS, NULL AS SHRQ FROM TSG_READER WHERE X ORDER BY Y"; any other statement is
    // wrapped as the subquery Q.
    if (statement.sql.startsWith(head))
        result.sql = QStringLiteral("SELECT *") + placeholders(computed) + QStringLiteral(" FROM ")
            + statement.sql.mid(head.size());
    else
        result.sql = QStringLiteral("SELECT Q.*") + placeholders(computed)
            + QStringLiteral(" FROM (") + statement.sql + QStringLiteral(") Q");
    return result;
}

QString emptyListStatement(const QString &table, const QStringList &computed)
{
    // WHERE 0 matches no row, so the list gets the table's columns and the placeholders but no
    // data.
    return QStringLiteral("SELECT *%1 FROM %2 WHERE 0").arg(placeholders(computed), table);
}

BuiltStatement readerLoansStatement(const QString &card, const QDate &workDate)
{
    // The first placeholder is the work date and the second the card, so a loan due on the work
    // date itself counts as 未超期. The open-loan condition comes from openLoanSql.
    return { QStringLiteral("SELECT SSH, TXMBH, TITLE, JSDATE, YHDATE, CASE WHEN YHDATE >= ? "
                            "THEN '未超期' ELSE '已超期' END AS CQBJ FROM TSG_TSLT WHERE ZJNO = ? "
                            "AND %1 ORDER BY Mey")
                 .arg(openLoanSql()),
        { dateText(workDate), card } };
}

int fillTitleCopies(
    QSqlDatabase db, const QString &titleKey, const QString &title, const QString &callNo)
{
    const Dictionary dictionary = Dictionary::shipped();
    const TableDef *def = dictionary.table(kWorkTable);
    // Fails before anything is dropped when the shipped dictionary lacks the table.
    if (!def)
        throw DbError(EngineError::NotFound,
            QStringLiteral("程序自带的数据字典中没有数据表“%1”。").arg(kWorkTable));
    Transaction transaction(db);
    // Dropping and recreating inside the transaction gives each call a fresh table built from the
    // dictionary's definition.
    execSql(db, QStringLiteral("DROP TABLE IF EXISTS TSGTMP.tsg_ltcxsm"));
    createTable(db, *def, QStringLiteral("TSGTMP"));
    QSqlQuery copies = execSql(db,
        QStringLiteral("SELECT TXMBH, ZXDATE, ZXNO, ZXREASON, JCYES FROM TSG_TXM WHERE SJHRK = ? "
                       "ORDER BY XH, Mey"),
        { titleKey });
    int rows = 0;
    while (copies.next()) {
        // A nonzero JCYES marks the copy 已借出, the text TitleCopiesDialog::showBorrower tests for.
        const bool lent = copies.value(QStringLiteral("JCYES")).toInt() != 0;
        execSql(db,
            QStringLiteral("INSERT INTO TSGTMP.tsg_ltcxsm (ZXDATE, SSH, ZXNO, ZXREASON, TITLE, "
                           "JCBJ, TXMBH) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            { copies.value(QStringLiteral("ZXDATE")), textValue(callNo),
                copies.value(QStringLiteral("ZXNO")),
                textValue(
                    gbkLeft(copies.value(QStringLiteral("ZXREASON")).toString(), kReasonBytes)),
                textValue(title), lent ? QStringLiteral("已借出") : QStringLiteral("未借出"),
                copies.value(QStringLiteral("TXMBH")) });
        ++rows;
    }
    transaction.commit();
    return rows;
}

QString titleCopiesStatement()
{
    return QStringLiteral(
        "SELECT TITLE, SSH, TXMBH, JCBJ, ZXDATE, ZXNO, ZXREASON FROM TSGTMP.tsg_ltcxsm");
}

ReaderRecord findBorrower(QSqlDatabase db, const QString &barcode)
{
    const LoanRecord loan = findOpenLoanOfCopy(db, barcode);
    if (!loan.found)
        return {};
    return findReader(db, loan.ZJNO);
}

} // namespace lectora
