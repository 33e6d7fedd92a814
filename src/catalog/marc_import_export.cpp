#include "catalog/marc_import_export.h"

#include "catalog/cnmarc_template.h"
#include "catalog/marc_iso2709.h"
#include "platform/clock.h"
#include "platform/database_error.h"
#include "platform/dictionary.h"
#include "platform/file_failure.h"
#include "platform/gbk.h"
#include "platform/library_files.h"
#include "platform/money_dates.h"
#include "platform/safe_file.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "platform/text_encoding.h"
#include "platform/transaction.h"
#include "shell/app_state.h"
#include "shell/record_keys.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cerrno>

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
// it has the table, else the shipped one. A dictionary there that cannot be read ends the
// import: the shipped widths may be wider than the library's.
QHash<QString, int> catalogWidths(QSqlDatabase db)
{
    Dictionary dictionary;
    if (tableExists(db, QStringLiteral("fsysinde")) && tableExists(db, QStringLiteral("fsysdata")))
        dictionary = Dictionary::fromDatabase(db);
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

// The field of `row` whose text is wider than the catalogue keeps, as a log text ("FLMC
// 有 300 字节，超出字段的 200 字节"), or an empty text when every value fits.
QString tooWide(const CatalogRow &row, const QHash<QString, int> &widths)
{
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            continue;
        const QString text = it.value().toString();
        const int width = widths.value(it.key(), 0);
        // No character takes more than four bytes per UTF-16 unit.
        if (width <= 0 || text.size() * 4 <= width)
            continue;
        const int bytes = marcTextLength(text);
        if (bytes > width)
            return QStringLiteral("%1 “%2” 有 %3 字节，超出字段的 %4 字节")
                .arg(it.key(), text)
                .arg(bytes)
                .arg(width);
    }
    return {};
}

// What a record's refusal says in the log.
QString refusalText(const MarcError &e)
{
    switch (e.kind()) {
    case MarcError::NotGbk:
        return e.detail() + QStringLiteral(" 含有不是GBK编码的字节");
    case MarcError::NotUtf8:
        return e.detail() + QStringLiteral(" 含有不是UTF-8编码的字节");
    case MarcError::NoIndicators:
        return QStringLiteral("不是完整的CMARC记录：%1 字段没有两位指示符").arg(e.detail());
    case MarcError::Utf8Text:
        return QStringLiteral("文字是UTF-8编码，不是GBK编码：“%1”").arg(e.detail());
    case MarcError::BadPrice:
        return e.detail() + QStringLiteral(" 不是价格字段能存放的金额");
    case MarcError::FieldTooLong:
        return e.detail() + QStringLiteral("，超出CMARC格式的长度（字段9999字节，记录99999字节）");
    case MarcError::RecordTooLong:
        return QStringLiteral("超出CMARC格式的长度（字段9999字节，记录99999字节）");
    case MarcError::BadDirectory:
    case MarcError::TooShort:
    case MarcError::BadLeader:
    case MarcError::NoDataField:
        break;
    }
    return QStringLiteral("不是完整的CMARC记录：") + e.detail();
}

bool isTextRefusal(const MarcError &e)
{
    return e.kind() == MarcError::NotGbk || e.kind() == MarcError::NotUtf8
        || e.kind() == MarcError::Utf8Text || e.kind() == MarcError::BadPrice;
}

// How a record is named in the log: its number in the file, where it starts and its
// control number when it has one that reads.
QString recordName(int number, qint64 offset, const Iso2709View *record)
{
    QString name = QStringLiteral("第 %1 条记录（第 %2 字节起").arg(number).arg(offset);
    if (record) {
        const int f001 = record->lastField("001");
        if (f001 >= 0) {
            try {
                name += QStringLiteral("，001 ") + record->fieldText(f001);
            } catch (const MarcError &e) {
                name += QStringLiteral("，001 ") + e.detail();
            }
        }
    }
    return name + QStringLiteral("）");
}

// Why a damaged piece is no record: one that starts with a leader's digits (its base
// address off by one, say) is told what is wrong with it.
QString damagedText(QByteArrayView bytes, TextEncoding encoding, bool holdsChinese)
{
    const auto digits = [](QByteArrayView part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (bytes.size() < Iso2709::LeaderLength || !digits(bytes.first(5))
        || !digits(bytes.sliced(12, 5)))
        return QStringLiteral("不是CMARC记录");
    try {
        [[maybe_unused]] const Iso2709View view(bytes, encoding, holdsChinese);
    } catch (const MarcError &e) {
        return refusalText(e);
    }
    return QStringLiteral("不是CMARC记录");
}

// The operator's message of a file that failed: which file, and why. Read at once after the
// failing call, while the system's error number is still the failure's.
QString fileFailure(const QFile &file, bool writing)
{
    return fileFailureText(file, writing, errno);
}

// How the whole file is written, read through once before any record is taken (no
// further than the decision needs); the file is left at its start. Where both readings
// are text the operator says which (`choice` tells the log what he chose). Throws
// MarcFileError when the file cannot be read, is no text of either, or the operator reads
// it neither way.
EncodingDecision fileEncoding(QFile &file, QWidget *parent)
{
    TextEncodingProbe probe(TextUnit::Record);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    while (!probe.settled()) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0)
            throw MarcFileError(fileFailure(file, false));
        if (n == 0)
            break;
        probe.add(QByteArrayView(chunk.constData(), n));
    }
    if (!file.seek(0))
        throw MarcFileError(fileFailure(file, false));
    EncodingDecision decision = decideEncoding(file.fileName(), probe, parent);
    if (!decision.encoding)
        throw MarcFileError(decision.refusal);
    return decision;
}

// Opens `file` to be extended, made with the library's mode when it is new.
void openToAppend(AppendingFile &file)
{
    if (const int error = file.open())
        throw MarcFileError(fileFailureText(file.fileName(), error, true));
    if (!file.existed())
        giveLibraryMode(file.handle(), file.fileName());
}

// The failure `error` of extending `file`, after what was added is taken back: the file is
// as it was before, or the text says what stays in it (`records` whole records of an export
// in its first `wholeBytes` bytes; `records` negative for a file of other lines).
[[noreturn]] void failAppending(AppendingFile &file, int error, int records, qint64 wholeBytes = 0)
{
    QString text = fileFailureText(file.fileName(), error, true);
    const qint64 added = file.added();
    if (const int left = file.takeBack(); left == 0) {
        if (records < 0)
            text += file.existed() ? QStringLiteral("\n本次写入的内容已撤消，文件保持原样。")
                                   : QStringLiteral("\n本次写入的内容已撤消，没有留下文件。");
        else
            text += file.existed()
                ? QStringLiteral("\n写入的记录已全部撤消，文件保持导出前的样子。")
                : QStringLiteral("\n写入的记录已全部撤消，没有留下文件。");
    } else {
        text += QStringLiteral("\n已写入的内容撤消不了（%1）：文件原有的 %2 字节之后留有本次写入的 "
                               "%3 字节")
                    .arg(fileFailureReason(left, true))
                    .arg(file.oldLength())
                    .arg(added);
        if (records >= 0)
            text += QStringLiteral("，其中完整的记录 %1 条").arg(records);
        if (records >= 0 && added > wholeBytes)
            text += QStringLiteral("，其后是一条不完整的记录");
        text += QStringLiteral("。请删除这些内容，或换一个文件重新写。");
    }
    throw MarcFileError(text);
}

} // namespace

QString marcExportFileName(const QString &chosen)
{
    return chosen.endsWith(QLatin1String(".mrc")) ? chosen : chosen + QStringLiteral(".mrc");
}

QString marcExtendQuestion(const QString &fileName)
{
    return QStringLiteral(
        "文件“%1”已存在。导出的记录将接在它原有的内容之后写入，原有的内容保留不变。"
        "\n是否继续？")
        .arg(QDir::toNativeSeparators(fileName));
}

QString marcRefusedMessage(const MarcExportResult &result)
{
    QStringList parts;
    if (!result.refusedKeys.isEmpty()) {
        QStringList lines;
        for (qsizetype i = 0; i < result.refusedKeys.size(); ++i)
            lines << result.refusedKeys.at(i) + QLatin1Char(' ') + result.refusedTitles.value(i);
        parts << QStringLiteral("以下记录超出CMARC格式的长度（字段9999字节，记录99999字节）或价格"
                                "不是金额，未导出：\n")
                + lines.join(QLatin1Char('\n'));
    }
    if (!result.outsideGbk.isEmpty())
        parts << QStringLiteral("以下记录含有GBK编码以外的字符，已按GB18030编码写出，"
                                "只读GBK编码的系统读不出这些字符：\n")
                + result.outsideGbk.join(QLatin1Char('\n'));
    return parts.join(QStringLiteral("\n\n"));
}

MarcExportResult exportCatalogRecords(QSqlDatabase db, const QString &fileName,
    const QStringList &keys, const Clock &clock, const std::function<void(int)> &progress)
{
    // The file is extended; a failure takes back what this export added.
    AppendingFile file(fileName);
    openToAppend(file);

    MarcExportResult result;
    qint64 wholeBytes = 0;
    auto writeRow = [&](const QSqlRecord &sqlRecord) {
        const CatalogRow row = catalogRowFrom(sqlRecord);
        const QString key = catalogText(row, QStringLiteral("SJHRK"));
        const QString title = catalogText(row, QStringLiteral("TITLE"));
        QByteArray bytes;
        QString outside;
        try {
            bytes = writeIso2709(catalogRecordToMarc(row, clock.nowLocal()), &outside);
        } catch (const MarcError &e) {
            result.refusedKeys << key;
            result.refusedTitles << title;
            result.log << QStringLiteral("%1：记录 %2 %3 %4，未导出")
                              .arg(fileName, key, title, refusalText(e));
            return;
        }
        if (!outside.isEmpty()) {
            result.outsideGbk << QStringLiteral("%1 %2：%3").arg(key, title, outside);
            result.log << QStringLiteral(
                "%1：记录 %2 %3 含有GBK编码以外的字符 %4，已按GB18030编码写出")
                              .arg(fileName, key, title, outside);
        }
        bytes += "\r\n";
        if (const int error = file.append(bytes))
            failAppending(file, error, result.written, wholeBytes);
        wholeBytes += bytes.size();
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
    if (const int error = file.commit())
        failAppending(file, error, result.written, wholeBytes);
    return result;
}

QString marcImportDoneMessage(const MarcImportResult &result, const QString &logFile)
{
    QString text = QStringLiteral("数据转换完毕!  ");
    text += QStringLiteral("\n共导入 %1 条记录。").arg(result.imported);
    if (!result.malformedRecords.isEmpty())
        text += QStringLiteral("\n有 %1 条不是完整的CMARC记录，已跳过。")
                    .arg(result.malformedRecords.size());
    if (!result.refusedRecords.isEmpty()) {
        QStringList numbers;
        for (qsizetype i = 0; i < result.refusedRecords.size() && i < 10; ++i)
            numbers << QString::number(result.refusedRecords.at(i));
        if (result.refusedRecords.size() > 10)
            numbers << QStringLiteral("……");
        text += QStringLiteral("\n有 %1 条记录的内容不能照原样存入（不是GBK编码的文字、价格超出、"
                               "超出字段宽度），未导入：第 %2 条。")
                    .arg(result.refusedRecords.size())
                    .arg(numbers.join(QStringLiteral("、")));
    }
    if (result.serials > 0)
        text += QStringLiteral("\n有 %1 条期刊记录，未导入。").arg(result.serials);
    if (!logFile.isEmpty() && !result.log.isEmpty())
        text += QStringLiteral("\n详细情况见 %1").arg(logFile);
    return text;
}

QString appendMarcLog(const QString &dir, const QStringList &lines, const Clock &clock)
{
    AppendingFile file(QDir(dir).filePath(QStringLiteral("cmarc.log")));
    openToAppend(file);
    const QString stamp = clock.nowLocal().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "));
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += (stamp + line).toUtf8() + '\n';
    int error = file.append(bytes);
    if (!error)
        error = file.commit();
    if (error)
        failAppending(file, error, -1);
    return file.fileName();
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

namespace {

// Column names are this program's own; every value is bound.
QSqlQuery catalogInsert(QSqlDatabase db, const QStringList &columns)
{
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery insert(db);
    if (!insert.prepare(
            QStringLiteral("INSERT INTO TSG_TSGC (%1) VALUES (%2)")
                .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
        throw DbError(insert.lastError());
    return insert;
}

void insertRow(QSqlQuery &insert, const QStringList &columns, const CatalogRow &row)
{
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QVariant value = row.value(columns.at(i));
        insert.bindValue(
            int(i), value.typeId() == QMetaType::QString ? textValue(value.toString()) : value);
    }
    if (!insert.exec())
        throw DbError(insert.lastError());
}

} // namespace

MarcImportResult importMarcFile(QSqlDatabase db, const QString &fileName, const AppState &state,
    const Clock &clock, const std::function<void(int)> &progress, QWidget *parent)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw MarcFileError(fileFailure(file, false));
    const EncodingDecision decision = fileEncoding(file, parent);
    const TextEncoding encoding = *decision.encoding;
    const QString &choice = decision.choice;
    const QHash<QString, int> widths = catalogWidths(db);
    const QStringList &columns = importColumns();

    MarcImportResult result;
    if (!choice.isEmpty())
        result.log << choice;
    else if (encoding == TextEncoding::Utf8)
        result.log << fileName + QStringLiteral("：文件是UTF-8编码，按UTF-8读入");
    Transaction transaction(db);
    QSqlQuery insert = catalogInsert(db, columns);
    const QString workDate = dateText(state.WorkDate);

    MarcRecordReader reader(file);
    QByteArrayView bytes;
    while (reader.next(bytes)) {
        ++result.records;
        if (progress)
            progress(result.records);
        const auto skip = [&](QList<int> &list, const QString &why, const Iso2709View *view) {
            list << result.records;
            result.log << fileName + QStringLiteral("：")
                    + recordName(result.records, reader.offset(), view) + why;
        };
        if (reader.damaged()) {
            skip(result.malformedRecords,
                damagedText(bytes, encoding, decision.holdsChinese) + QStringLiteral("，已跳过"),
                nullptr);
            continue;
        }

        std::optional<Iso2709View> record;
        try {
            record.emplace(bytes, encoding, decision.holdsChinese);
        } catch (const MarcError &e) {
            if (isTextRefusal(e))
                skip(result.refusedRecords, refusalText(e) + QStringLiteral("，未导入"), nullptr);
            else
                skip(result.malformedRecords, refusalText(e) + QStringLiteral("，已跳过"), nullptr);
            continue;
        }
        if (record->leader().at(7) == 's') {
            ++result.serials;
            continue;
        }
        CatalogRow row;
        try {
            row = marcToCatalogColumns(*record);
        } catch (const MarcError &e) {
            skip(result.refusedRecords, refusalText(e) + QStringLiteral("，未导入"), &*record);
            continue;
        }
        if (row.isEmpty()) {
            skip(result.malformedRecords, QStringLiteral("没有图书编目所用的字段，已跳过"),
                &*record);
            continue;
        }
        if (const QString wide = tooWide(row, widths); !wide.isEmpty()) {
            skip(result.refusedRecords, wide + QStringLiteral("，未导入"), &*record);
            continue;
        }
        row.insert(QStringLiteral("SJHRK"), NewRecordKey(clock));
        row.insert(QStringLiteral("BMR"), state.OperatorName);
        row.insert(QStringLiteral("XSZR"), false);
        row.insert(QStringLiteral("DGRQ"), workDate);
        row.insert(QStringLiteral("BMRQ"), workDate);
        insertRow(insert, columns, row);
        ++result.imported;
    }
    if (reader.failed())
        throw MarcFileError(fileFailure(file, false));
    transaction.commit();
    return result;
}

} // namespace lectora
