#include "maintenance/old_version_conversion.h"

#include "maintenance/backup_set.h"
#include "maintenance/data_exchange.h"
#include "maintenance/paradox_table.h"
#include "maintenance/table_files.h"
#include "maintenance/table_rebuild.h"
#include "platform/database.h"
#include "platform/dictionary.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

namespace lectora::maintenance {

namespace {

// Old numbers of these columns are widened as they go in; the barcode register and the
// fees keep matching the copies and readers they name.
struct WidenedColumn
{
    const char *table;
    const char *field;
    bool barcode; // else a card number
};
constexpr WidenedColumn kWidened[] = {
    { "TSG_TSLT", "TXMBH", true },
    { "TSG_TSLT", "ZJNO", false },
    { "TSG_TXM", "TXMBH", true },
    { "TSG_YBTXM", "TXMBH", true },
    { "TSG_TXMCK", "TXMBH", true },
    { "TSG_DZFK", "TXMBH", true },
    { "TSG_DZFK", "ZJNO", false },
    { "TSG_READER", "ZJNO", false },
};

constexpr int kOldBarcodeWidth = 10;
constexpr int kOldCardWidth = 8;
// Refused rows logged one by one per table; the rest are only counted.
constexpr int kRefusalsLogged = 20;

bool sameType(const QString &oldType, const QString &newType)
{
    auto normal = [](const QString &type) {
        const QString upper = type.toUpper();
        return upper == QLatin1String("C") ? QStringLiteral("A") : upper;
    };
    return !oldType.isEmpty() && normal(oldType) == normal(newType);
}

// A refused row is one the table's rules turn down; anything else is the database failing.
bool isRefusal(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == 19 /* constraint */ || code == 20 /* mismatch */);
}

QString widened(const QVariant &value, bool barcode, const QString &prefix, int fieldLength)
{
    const QString text = value.toString();
    // A number that would not fit its field whole is better kept as it was than cut.
    if (prefix.isEmpty() || (fieldLength > 0 && prefix.size() + text.size() > fieldLength))
        return text;
    if (barcode) {
        if (text.size() == kOldBarcodeWidth && text >= QLatin1String("0000000001")
            && text <= QLatin1String("99999999999"))
            return prefix + text;
    } else if (text.size() == kOldCardWidth && text >= QLatin1String("00000001")
        && text <= QLatin1String("zzzzzzzz")) {
        return prefix + text;
    }
    return text;
}

} // namespace

QString wideningPrefix(int length, int oldWidth, int limit)
{
    return length > oldWidth ? QString(qMin(length - oldWidth, limit), QLatin1Char('0'))
                             : QString();
}

Version3Conversion::Version3Conversion(QSqlDatabase db, ConversionSettings settings)
    : m_db(std::move(db))
    , m_settings(std::move(settings))
{ }

void Version3Conversion::line(const QString &text)
{
    if (m_settings.log)
        m_settings.log(text);
}

void Version3Conversion::run(const QString &sourceFolder)
{
    m_converted = 0;
    m_refused = 0;
    const QString dashes(15, QLatin1Char('-'));
    const QString barcodePrefix = wideningPrefix(m_settings.barcodeLength, kOldBarcodeWidth, 20);
    const QString cardPrefix = wideningPrefix(m_settings.cardNoLength, kOldCardWidth, 15);

    keepSafetyCopy(m_db, m_settings.safetyCopy);
    line(dashes + QStringLiteral("正在转换") + dashes);

    const Dictionary dictionary = Dictionary::fromDatabase(m_db);
    QSqlQuery tables = execSql(m_db,
        QStringLiteral(
            "SELECT ftable, fcname FROM fsysinde WHERE Fsystem = 'TSG' ORDER BY ftable"));
    Transaction transaction(m_db);
    QStringList done;
    while (tables.next()) {
        const QString name = tables.value(QStringLiteral("ftable")).toString().trimmed();
        const QString caption = tables.value(QStringLiteral("fcname")).toString();
        if (name.isEmpty() || done.contains(name.toUpper()))
            continue;
        done << name.toUpper();
        const QString path = findFileCaseBlind(sourceFolder, name + QStringLiteral(".db"));
        if (path.isEmpty())
            continue;
        const TableDef *target = dictionary.table(name);
        if (!target || !tableExists(m_db, target->table)) {
            line(QStringLiteral("  目标数据中") + name + QStringLiteral("表不存在!"));
            continue;
        }
        if (name.compare(QLatin1String("FSYSDATA"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("FSYSINDE"), Qt::CaseInsensitive) == 0)
            continue;

        ParadoxTable source;
        if (!source.open(path)) {
            line(
                QStringLiteral("  ") + caption + QStringLiteral("无法打开: ") + source.errorText());
            continue;
        }
        if (!source.passwordMatches(m_settings.tablePassword)) {
            line(QStringLiteral("  ") + caption + QStringLiteral("的表密码不符，未转换"));
            continue;
        }
        line(QStringLiteral("  ") + caption + QStringLiteral(" ..."));

        QStringList fields;
        QList<int> columns;
        QList<const FieldDef *> defs;
        QList<int> widenings; // -1 none, 1 barcode, 0 card number
        for (int c = 0; c < source.fields().size(); ++c) {
            const ParadoxField &old = source.fields().at(c);
            if (old.name.compare(QLatin1String("Mey"), Qt::CaseInsensitive) == 0)
                continue;
            const FieldDef *def = target->field(old.name);
            if (!def || !sameType(old.type, def->type))
                continue;
            int widening = -1;
            for (const WidenedColumn &w : kWidened)
                if (target->table.compare(QLatin1String(w.table), Qt::CaseInsensitive) == 0
                    && def->field.compare(QLatin1String(w.field), Qt::CaseInsensitive) == 0)
                    widening = w.barcode ? 1 : 0;
            fields << def->field;
            columns << c;
            defs << def;
            widenings << widening;
        }
        if (fields.isEmpty()) {
            line(QStringLiteral("  ") + caption + QStringLiteral("转换结束."));
            continue;
        }

        const qint64 present
            = scalar(m_db, QStringLiteral("SELECT count(*) FROM %1").arg(quotedName(target->table)))
                  .toLongLong();
        if (present > 0 && source.recordCount() > 0
            && !(m_settings.appendToFilled && m_settings.appendToFilled(caption, present))) {
            line(QStringLiteral("  ") + caption + QStringLiteral("已有数据，未转换"));
            continue;
        }

        QSqlQuery insert(m_db);
        if (!insert.prepare(insertStatement(target->table, fields)))
            throw DbError(insert.lastError());
        int refused = 0;
        int cutMemos = 0;
        QVariantList values;
        for (int row = 0; row < source.recordCount(); ++row) {
            bool memoCut = false;
            if (!source.record(row, &values, &memoCut)) {
                ++refused;
                if (refused <= kRefusalsLogged)
                    line(QStringLiteral("  ") + caption
                        + QStringLiteral(": 第%1行无法读出，未转换").arg(row + 1));
                continue;
            }
            cutMemos += memoCut ? 1 : 0;
            for (int i = 0; i < columns.size(); ++i) {
                QVariant value = values.at(columns.at(i));
                if (widenings.at(i) >= 0 && !value.isNull())
                    value = widened(value, widenings.at(i) == 1,
                        widenings.at(i) == 1 ? barcodePrefix : cardPrefix, defs.at(i)->length);
                insert.bindValue(i, storedFieldValue(*defs.at(i), value));
            }
            if (insert.exec()) {
                ++m_converted;
            } else if (isRefusal(insert.lastError())) {
                ++refused;
                if (refused <= kRefusalsLogged)
                    line(QStringLiteral("  ") + caption
                        + QStringLiteral(": 第%1行未能写入: %2")
                              .arg(row + 1)
                              .arg(insert.lastError().databaseText()));
            } else {
                throw DbError(insert.lastError());
            }
            if (m_settings.tick)
                m_settings.tick();
        }
        m_refused += refused;
        if (refused > 0)
            line(QStringLiteral("  ") + caption + QStringLiteral("有%1行未能转换").arg(refused));
        if (cutMemos > 0)
            line(QStringLiteral("  ") + caption
                + QStringLiteral("有%1条备注只转换了表中记录所存的部分").arg(cutMemos));
        line(QStringLiteral("  ") + caption + QStringLiteral("转换结束."));
    }
    transaction.commit();
    line(dashes + QStringLiteral("数据转换完毕") + dashes);
    if (m_settings.notice) {
        if (m_settings.barcodeLength <= kOldBarcodeWidth)
            m_settings.notice(
                QStringLiteral("条形码位数小于源数据库中条形码位数,设为原条形码位数！"));
        if (m_settings.cardNoLength <= kOldCardWidth)
            m_settings.notice(
                QStringLiteral("借书证位数小于源数据库中借书证位数,设为原借书证位数！"));
    }
}

} // namespace lectora::maintenance
