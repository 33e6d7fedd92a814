#include "catalog/marc_import_export.h"

#include "catalog/cnmarc_template.h"
#include "catalog/marc_iso2709.h"
#include "platform/clock.h"
#include "platform/database.h"
#include "platform/dictionary.h"
#include "platform/gbk.h"
#include "platform/library_files.h"
#include "platform/money_dates.h"
#include "shell/app_state.h"
#include "shell/shared_routines.h"

#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace lectora {

namespace {

const QString kCatalogTable = QStringLiteral("TSG_TSGC");

// The columns an import writes, in statement order; the mapped ones are filled from the
// record, the rest by the import itself.
const QStringList &importColumns()
{
    static const QStringList columns {
        QStringLiteral("SJHRK"),
        QStringLiteral("TITLE"),
        QStringLiteral("BLTITLE"),
        QStringLiteral("FTITLE"),
        QStringLiteral("DYZRZ"),
        QStringLiteral("QTZRZ"),
        QStringLiteral("BBBC"),
        QStringLiteral("CBD"),
        QStringLiteral("CBZ"),
        QStringLiteral("CBRQ"),
        QStringLiteral("YJCS"),
        QStringLiteral("TB"),
        QStringLiteral("KB"),
        QStringLiteral("FJ"),
        QStringLiteral("CBM"),
        QStringLiteral("CBBZ"),
        QStringLiteral("ISBN"),
        QStringLiteral("ZD"),
        QStringLiteral("HDFS"),
        QStringLiteral("ZPYZ"),
        QStringLiteral("WXLX"),
        QStringLiteral("FLMC"),
        QStringLiteral("ZTC"),
        QStringLiteral("FLH"),
        QStringLiteral("PJH"),
        QStringLiteral("JS"),
        QStringLiteral("DGRQ"),
        QStringLiteral("BMRQ"),
        QStringLiteral("BMR"),
        QStringLiteral("XSZR"),
    };
    return columns;
}

// Text widths of the catalogue's fields in GBK bytes: the library's own dictionary when
// it has the table, else the shipped one. A value longer than its field is cut, as the
// table would keep it.
QHash<QString, int> catalogWidths(QSqlDatabase db)
{
    Dictionary dictionary;
    try {
        dictionary = Dictionary::fromDatabase(db);
    } catch (const DbError &) { }
    const TableDef *table = dictionary.table(kCatalogTable);
    const Dictionary shipped = table ? Dictionary() : Dictionary::shipped();
    if (!table)
        table = shipped.table(kCatalogTable);
    QHash<QString, int> widths;
    if (table)
        for (const FieldDef &f : table->fields)
            if (f.type == QLatin1String("A") && f.length > 0)
                widths.insert(f.field.toUpper(), f.length);
    return widths;
}

// The value cut to `width` GBK bytes (0: no width), never inside a character.
QString fitted(const QString &text, int width)
{
    // No character takes more than four bytes per UTF-16 unit.
    if (width <= 0 || text.size() * 4 <= width || marcTextLength(text) <= width)
        return text;
    return gbkLeft(text, width);
}

// The operator's message of a file that failed: what, which file, and the system's why.
QString fileFailure(const QString &what, const QFile &file)
{
    return QStringLiteral("%1 %2（%3）").arg(what, file.fileName(), file.errorString());
}

void writeAll(QFile &file, const QByteArray &bytes)
{
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw MarcFileError(fileFailure(QStringLiteral("不能写入文件"), file));
}

} // namespace

MarcFileError::MarcFileError(const QString &text)
    : std::runtime_error(text.toStdString())
    , m_text(text)
{ }

QString marcExportFileName(const QString &chosen)
{
    return chosen.endsWith(QLatin1String(".mrc")) ? chosen : chosen + QStringLiteral(".mrc");
}

QString marcRefusedMessage(const MarcExportResult &result)
{
    if (result.refusedKeys.isEmpty())
        return {};
    QStringList lines;
    for (qsizetype i = 0; i < result.refusedKeys.size(); ++i)
        lines << result.refusedKeys.at(i) + QLatin1Char(' ') + result.refusedTitles.value(i);
    return QStringLiteral("以下记录超出CMARC格式的长度（字段9999字节，记录99999字节），未导出：\n")
        + lines.join(QLatin1Char('\n'));
}

MarcExportResult exportCatalogRecords(QSqlDatabase db, const QString &fileName,
    const QStringList &keys, const Clock &clock, const std::function<void(int)> &progress)
{
    QFile file(fileName);
    if (!openLibraryFile(file, QIODevice::WriteOnly | QIODevice::Append))
        throw MarcFileError(fileFailure(QStringLiteral("不能写入文件"), file));

    MarcExportResult result;
    auto writeRow = [&](const QSqlRecord &sqlRecord) {
        const CatalogRow row = catalogRowFrom(sqlRecord);
        QByteArray bytes;
        try {
            bytes = writeIso2709(catalogRecordToMarc(row, clock.nowLocal()));
        } catch (const MarcError &) {
            result.refusedKeys << catalogText(row, QStringLiteral("SJHRK"));
            result.refusedTitles << catalogText(row, QStringLiteral("TITLE"));
            return;
        }
        bytes += "\r\n";
        writeAll(file, bytes);
        ++result.written;
        if (progress)
            progress(result.written);
    };

    if (keys.isEmpty()) {
        QSqlQuery query = execSql(db, QStringLiteral("SELECT * FROM TSG_TSGC ORDER BY SJHRK"));
        while (query.next())
            writeRow(query.record());
    } else {
        QStringList ordered = keys;
        ordered.sort();
        ordered.removeDuplicates();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(QStringLiteral("SELECT * FROM TSG_TSGC WHERE SJHRK = ?")))
            throw DbError(query.lastError());
        for (const QString &key : ordered) {
            query.bindValue(0, key);
            if (!query.exec())
                throw DbError(query.lastError());
            while (query.next())
                writeRow(query.record());
        }
    }
    return result;
}

QString marcImportDoneMessage(const MarcImportResult &result)
{
    QString text = QStringLiteral("数据转换完毕!  ");
    if (!result.malformedRecords.isEmpty())
        text += QStringLiteral("\n有 %1 条不是完整的CMARC记录，已跳过。")
                    .arg(result.malformedRecords.size());
    if (result.serials > 0)
        text += QStringLiteral("\n有 %1 条期刊记录，未导入。").arg(result.serials);
    return text;
}

QString marcImportStatusText(int record)
{
    return QStringLiteral("正在转换第 ") + QString::number(record) + QStringLiteral("条");
}

QString marcImportRolledBackMessage(const QString &engineText)
{
    return QStringLiteral("导入因数据库错误中止，整个文件的记录都已撤消，没有导入任何记录。\n")
        + engineText;
}

MarcImportResult importMarcFile(QSqlDatabase db, const QString &fileName, const AppState &state,
    const Clock &clock, const std::function<void(int)> &progress)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw MarcFileError(fileFailure(QStringLiteral("不能读取文件"), file));
    const QHash<QString, int> widths = catalogWidths(db);
    const QStringList &columns = importColumns();
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");

    MarcImportResult result;
    Transaction transaction(db);
    QSqlQuery insert(db);
    // Column names are this program's own; every value is bound.
    if (!insert.prepare(
            QStringLiteral("INSERT INTO TSG_TSGC (%1) VALUES (%2)")
                .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
        throw DbError(insert.lastError());
    const QString workDate = dateText(state.WorkDate);

    MarcRecordReader reader(file);
    QByteArrayView bytes;
    while (reader.next(bytes)) {
        ++result.records;
        if (progress)
            progress(result.records);

        std::optional<Iso2709View> record;
        try {
            record.emplace(bytes);
        } catch (const MarcError &) {
            result.malformedRecords << result.records;
            continue;
        }
        if (record->leader().at(7) == 's') {
            ++result.serials;
            continue;
        }
        CatalogRow row = marcToCatalogColumns(*record);
        row.insert(QStringLiteral("SJHRK"), NewRecordKey(clock));
        row.insert(QStringLiteral("BMR"), state.OperatorName);
        row.insert(QStringLiteral("XSZR"), false);
        row.insert(QStringLiteral("DGRQ"), workDate);
        row.insert(QStringLiteral("BMRQ"), workDate);
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QString &column = columns.at(i);
            const QVariant value = row.value(column);
            if (value.typeId() == QMetaType::QString) {
                insert.bindValue(
                    int(i), textValue(fitted(value.toString(), widths.value(column, 0))));
            } else {
                insert.bindValue(int(i), value);
            }
        }
        if (!insert.exec())
            throw DbError(insert.lastError());
        ++result.imported;
    }
    if (reader.failed())
        throw MarcFileError(fileFailure(QStringLiteral("不能读取文件"), file));
    transaction.commit();
    return result;
}

} // namespace lectora
