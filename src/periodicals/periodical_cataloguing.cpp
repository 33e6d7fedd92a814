/*
 * Holds the rules and SQL behind both catalogue windows: the texts for each kind, the title
 * checks, the arrival search and the writes for save, delete and transfer. The service picks its
 * table by kind through catalogueTexts. Each write method opens a Transaction and commits it only
 * as its last step. saveTitle and transferToCatalogue both build the call number with
 * periodicalCallNumber from trimmed class and shelf numbers.
 */
#include "periodical_cataloguing.h"

#include "periodical_tables.h"

#include "platform/sql_query.h"
#include "platform/transaction.h"
#include "shell/app_state.h"

#include <QSqlQueryModel>

namespace lectora::periodicals {

namespace {

// Trimmed, so a field holding only spaces counts as empty in checkTitle.
QString text(const QVariantMap &row, const char *field)
{
    return row.value(QLatin1String(field)).toString().trimmed();
}

QVariant stored(const QVariant &value)
{
    // Strings pass through textValue before being bound; other types are bound unchanged.
    return value.typeId() == QMetaType::QString ? textValue(value.toString()) : value;
}

} // namespace

const CatalogueTexts &catalogueTexts(CatalogueKind kind)
{
    // Built once; the returned references stay valid for the whole program.
    static const CatalogueTexts pre { kPreCatalogue, QStringLiteral("Formtsgqkyb"),
        QStringLiteral("期刊预编"), 91007,
        QStringLiteral("  期刊预编时期刊的题名不能为空， 请输入！  "),
        QStringLiteral("  期刊预编时期刊的责任者不能为空， 请输入！  "),
        QStringLiteral("  期刊预编时期刊的期刊分类号不能为空， 请输入！  "),
        QStringLiteral("》的记录吗?  "), QStringLiteral("登记号或条码"), QStringLiteral("TSG_QKYB"),
        QStringLiteral("期刊预编清单") };
    static const CatalogueTexts cat { kCatalogue, QStringLiteral("Formtsgqkbm"),
        QStringLiteral("期刊编目"), 91004,
        QStringLiteral("  期刊编目时期刊的题名不能为空， 请输入！  "),
        QStringLiteral("  期刊编目时期刊的责任者不能为空， 请输入！  "),
        QStringLiteral("  期刊编目时期刊的期刊分类号不能为空， 请输入！  "),
        QStringLiteral("》的记录吗?"), QStringLiteral("登记号"), QStringLiteral("tsg_qkbm"),
        QStringLiteral("期刊编目清单") };
    // Any kind other than PreCatalogue gets the catalogue's texts.
    return kind == CatalogueKind::PreCatalogue ? pre : cat;
}

QString retransferQuestion(const QString &title)
{
    return QStringLiteral("  期刊《") + title
        + QStringLiteral("已经转入期刊编目库，需要重新转换吗？ ");
}

QString catalogueDeleteQuestion(CatalogueKind kind, const QString &title)
{
    return QStringLiteral("确认删除期刊《") + title + catalogueTexts(kind).deleteQuestionEnd;
}

QString periodicalCallNumber(const QString &FLH, const QString &PJH)
{
    // Empty parts are not dropped: FLH "F8" with PJH "3" gives "F8/3", and two empty parts give
    // "/".
    return FLH + QLatin1Char('/') + PJH;
}

PeriodicalCatalogueService::PeriodicalCatalogueService(
    QSqlDatabase db, const AppState &state, CatalogueKind kind)
    : m_db(db)
    , m_state(state)
    , m_kind(kind)
{ }

QString PeriodicalCatalogueService::table() const
{
    return catalogueTexts(m_kind).table;
}

TitleCheck PeriodicalCatalogueService::checkTitle(const QVariantMap &row) const
{
    const CatalogueTexts &texts = catalogueTexts(m_kind);
    // The first missing field wins, in the order title, responsible party, class number, shelf
    // number. A default TitleCheck means ok.
    if (text(row, "TITLE").isEmpty())
        return { TitleField::Title, texts.titleMissing };
    if (text(row, "ZRZ").isEmpty())
        return { TitleField::Responsible, texts.responsibleMissing };
    if (text(row, "FLH").isEmpty())
        return { TitleField::ClassNumber, texts.classMissing };
    if (text(row, "PJH").isEmpty())
        return { TitleField::ShelfNumber, kShelfNumberMissing };
    return {};
}

void PeriodicalCatalogueService::searchArrivals(const QString &title, const QString &responsible,
    const QString &issn, QSqlQueryModel *result) const
{
    // A null ZKBJ counts as 0, so such arrivals are offered.
    searchTitlesContaining(m_db, QStringLiteral("SELECT * FROM TSG_QKDL WHERE IFNULL(ZKBJ, 0) = 0"),
        QStringLiteral("CGSJH"), title, responsible, issn, result);
}

bool PeriodicalCatalogueService::alreadyDescribed(
    const QVariant &CGSJH, const QVariant &DGYEAR) const
{
    // An arrival without CGSJH is never reported as described, and no query is made.
    if (CGSJH.toString().isEmpty())
        return false;
    for (const QString &t : { kPreCatalogue, kCatalogue }) {
        // Both tables are searched. An empty year is bound as NULL, and IFNULL(…, -1) on both
        // sides lets a NULL year match a NULL year.
        const QVariant n = scalar(m_db,
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CGSJH = ? AND "
                           "IFNULL(DGYEAR, -1) = IFNULL(?, -1)")
                .arg(t),
            { CGSJH, DGYEAR.toString().isEmpty() ? QVariant() : QVariant(DGYEAR.toInt()) });
        if (n.toInt() > 0)
            return true;
    }
    return false;
}

QVariantMap PeriodicalCatalogueService::rowFromArrival(const QSqlRecord &arrival) const
{
    // The pre-catalogue takes every field of the same name; the catalogue takes only the twelve
    // listed.
    if (m_kind == CatalogueKind::PreCatalogue)
        return sameNamedFields(m_db, kPreCatalogue, arrival);
    static const QStringList twelve { QStringLiteral("TITLE"), QStringLiteral("QKLX"),
        QStringLiteral("CN"), QStringLiteral("ZRZ"), QStringLiteral("YFDH"),
        QStringLiteral("CGSJH"), QStringLiteral("BJB"), QStringLiteral("DGYEAR"),
        QStringLiteral("ISSN"), QStringLiteral("CKN"), QStringLiteral("TKN"),
        QStringLiteral("FLH") };
    return sameNamedFields(m_db, kCatalogue, arrival, twelve);
}

QVariantMap PeriodicalCatalogueService::newRowDefaults(bool byHand) const
{
    const QString today = m_state.WorkDate.toString(Qt::ISODate);
    // Each call makes a new RKSJH. A title added by hand also gets XGSJ and XKZR 0.
    QVariantMap row { { QStringLiteral("RKSJH"), newCatalogueKey() },
        { QStringLiteral("BMRQ"), today } };
    if (byHand) {
        row.insert(QStringLiteral("XGSJ"), today);
        row.insert(QStringLiteral("XKZR"), 0);
    }
    return row;
}

void PeriodicalCatalogueService::saveTitle(const QVariantMap &given, bool adding)
{
    QVariantMap row;
    // Keys are upper-cased, so the case of the given field names does not matter.
    for (auto it = given.cbegin(); it != given.cend(); ++it)
        row.insert(it.key().toUpper(), it.value());
    const QString key = row.value(QStringLiteral("RKSJH")).toString();
    const QString callNumber = periodicalCallNumber(text(row, "FLH"), text(row, "PJH"));
    // Any given SKH is replaced by the call number made from the trimmed FLH and PJH.
    row.insert(QStringLiteral("SKH"), callNumber);
    if (m_kind == CatalogueKind::Catalogue)
        row.remove(QStringLiteral("XKZR"));
    Transaction transaction(m_db);
    if (adding) {
        insertRow(m_db, table(), row);
    } else {
        // The old SKH is read before the update, so a change can be detected afterwards.
        const QVariant before = scalar(
            m_db, QStringLiteral("SELECT SKH FROM %1 WHERE RKSJH = ?").arg(table()), { key });
        const QStringList known = tableFields(m_db, table());
        QStringList sets;
        QVariantList values;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            // Only fields the table has are set, and RKSJH never is. The key is appended last, to
            // match the WHERE placeholder.
            if (!known.contains(it.key()) || it.key() == QLatin1String("RKSJH"))
                continue;
            sets << it.key() + QStringLiteral(" = ?");
            values << stored(it.value());
        }
        values << key;
        execSql(m_db,
            QStringLiteral("UPDATE %1 SET %2 WHERE RKSJH = ?")
                .arg(table(), sets.join(QStringLiteral(", "))),
            values);
        // The articles indexed under a catalogued title carry its call number.
        if (m_kind == CatalogueKind::Catalogue && before.toString() != callNumber)
            execSql(m_db, QStringLiteral("UPDATE TSG_QKZTC SET SKH = ? WHERE RKSJH = ?"),
                { textValue(callNumber), key });
    }
    transaction.commit();
}

void PeriodicalCatalogueService::deleteTitle(const QString &RKSJH)
{
    Transaction transaction(m_db);
    // A pre-catalogued title that also exists in TSG_QKBM keeps its volumes for the catalogued
    // title.
    const bool volumesStay = m_kind == CatalogueKind::PreCatalogue
        && scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM TSG_QKBM WHERE RKSJH = ?"), { RKSJH })
                .toInt()
            > 0;
    if (!volumesStay)
        execSql(m_db, QStringLiteral("DELETE FROM TSG_QKBIND WHERE RKSJH = ?"), { RKSJH });
    execSql(m_db, QStringLiteral("DELETE FROM %1 WHERE RKSJH = ?").arg(table()), { RKSJH });
    transaction.commit();
}

CatalogueTransfer PeriodicalCatalogueService::transferToCatalogue(
    const QString &RKSJH, bool confirmed)
{
    CatalogueTransfer out;
    QSqlQuery q
        = execSql(m_db, QStringLiteral("SELECT * FROM TSG_QKYB WHERE RKSJH = ?"), { RKSJH });
    // The row vanished at another station; nothing is written.
    if (!q.next()) {
        out.goneMessage = QStringLiteral("期刊预编记录 %1 已在别处被删除。").arg(RKSJH);
        return out;
    }
    QVariantMap row;
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i).toUpper(), record.value(i));
    // Stops before any write when the title was transferred before and the caller has not
    // confirmed.
    if (row.value(QStringLiteral("XKZR")).toInt() != 0 && !confirmed) {
        out.needsConfirmation = true;
        return out;
    }
    out.check = checkTitle(row);
    if (!out.check.ok())
        return out;
    QStringList fields = tableFields(m_db, kPreCatalogue);
    fields.removeAll(QStringLiteral("XKZR"));
    const QString list = fields.join(QLatin1Char(','));
    Transaction transaction(m_db);
    // An earlier catalogue row under the same key is removed, so the insert does not duplicate it.
    execSql(m_db, QStringLiteral("DELETE FROM TSG_QKBM WHERE RKSJH = ?"), { RKSJH });
    // The copy takes every pre-catalogue field except XKZR.
    execSql(m_db,
        QStringLiteral("INSERT INTO TSG_QKBM (%1) SELECT %1 FROM TSG_QKYB WHERE RKSJH = ?")
            .arg(list),
        { RKSJH });
    // SKH is set in the pre-catalogue row only after the copy. The next update therefore brings
    // the new call number into the catalogue row.
    execSql(m_db, QStringLiteral("UPDATE TSG_QKYB SET XKZR = 1, SKH = ? WHERE RKSJH = ?"),
        { textValue(periodicalCallNumber(row.value(QStringLiteral("FLH")).toString().trimmed(),
              row.value(QStringLiteral("PJH")).toString().trimmed())),
            RKSJH });
    execSql(m_db,
        QStringLiteral("UPDATE TSG_QKBM SET SKH = (SELECT SKH FROM TSG_QKYB WHERE RKSJH = ?) "
                       "WHERE RKSJH = ?"),
        { RKSJH, RKSJH });
    transaction.commit();
    out.ok = true;
    return out;
}

} // namespace lectora::periodicals
