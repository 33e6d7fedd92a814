#include "office_export.h"

#include "platform/money_dates.h"

#include "gbk.h"
#include "library_files.h"

#include <QDesktopServices>
#include <QFont>
#include <QIODevice>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QUrl>

#include <xlsxwriter.h>

namespace lectora {

namespace {

DocumentOpener &documentOpener()
{
    static DocumentOpener opener;
    return opener;
}

bool isNumber(ExportKind kind)
{
    return kind == ExportKind::Integer || kind == ExportKind::Decimal;
}

} // namespace

ExportKind exportKindOfType(const QString &typeCode)
{
    const QString t = typeCode.trimmed().toUpper();
    if (t == QLatin1String("N") || t == QLatin1String("$"))
        return ExportKind::Decimal;
    if (t == QLatin1String("I") || t == QLatin1String("S") || t == QLatin1String("+"))
        return ExportKind::Integer;
    if (t == QLatin1String("D"))
        return ExportKind::Date;
    if (t == QLatin1String("L"))
        return ExportKind::Boolean;
    if (t == QLatin1String("G") || t == QLatin1String("B"))
        return ExportKind::Picture;
    return ExportKind::Text;
}

ExportKind exportKindOfMetaType(int metaTypeId)
{
    switch (metaTypeId) {
    case QMetaType::Double:
    case QMetaType::Float:
        return ExportKind::Decimal;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return ExportKind::Integer;
    case QMetaType::Bool:
        return ExportKind::Boolean;
    case QMetaType::QDate:
        return ExportKind::Date;
    case QMetaType::QByteArray:
        return ExportKind::Picture;
    default:
        return ExportKind::Text;
    }
}

QString exportValueText(const QVariant &value, ExportKind kind)
{
    if (value.isNull() || kind == ExportKind::Picture)
        return {};
    switch (kind) {
    case ExportKind::Decimal:
        return QString::number(value.toDouble(), 'f', 2);
    case ExportKind::Integer:
        return QString::number(value.toLongLong());
    case ExportKind::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ExportKind::Date: {
        const QDate date = value.toDate();
        return date.isValid() ? dateText(date) : value.toString();
    }
    default:
        return value.toString();
    }
}

bool writeGridWorkbook(const QString &fileName, const QList<ExportColumn> &columns,
    const ExportRowSource &rows, const QDate &today, QString *error)
{
    const QByteArray path = fileName.toLocal8Bit();
    // The writer keeps the mode of the file it replaces: the rows are library data.
    lxw_workbook *workbook = createLibraryFile(fileName) ? workbook_new(path.constData()) : nullptr;
    if (!workbook) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(fileName);
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format *decimals = workbook_add_format(workbook);
    format_set_num_format(decimals, "0.00");
    lxw_format *dates = workbook_add_format(workbook);
    format_set_num_format(dates, "yyyy-mm-dd");

    auto writeText = [&](lxw_row_t row, lxw_col_t col, const QString &text) {
        if (!text.isEmpty())
            worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr);
    };

    for (int c = 0; c < columns.size(); ++c)
        writeText(0, lxw_col_t(c), columns.at(c).title);

    lxw_row_t row = 0;
    QVariantList values;
    while (rows(values)) {
        ++row;
        for (int c = 0; c < columns.size(); ++c) {
            const ExportColumn &column = columns.at(c);
            const QVariant value = values.value(c);
            if (!column.present || column.kind == ExportKind::Picture || value.isNull())
                continue;
            const lxw_col_t col = lxw_col_t(c);
            switch (column.kind) {
            case ExportKind::Decimal:
                worksheet_write_number(
                    sheet, row, col, exportValueText(value, column.kind).toDouble(), decimals);
                break;
            case ExportKind::Integer:
                worksheet_write_number(sheet, row, col, double(value.toLongLong()), nullptr);
                break;
            case ExportKind::Boolean:
                worksheet_write_boolean(sheet, row, col, value.toBool() ? 1 : 0, nullptr);
                break;
            case ExportKind::Date: {
                const QDate date = dateFromText(exportValueText(value, column.kind));
                if (date.isValid()) {
                    lxw_datetime when { date.year(), date.month(), date.day(), 0, 0, 0 };
                    worksheet_write_datetime(sheet, row, col, &when, dates);
                } else {
                    writeText(row, col, value.toString());
                }
                break;
            }
            default:
                writeText(row, col, value.toString());
            }
        }
    }
    // The trailer sits in column D, four rows below the last record.
    writeText(row + 4, 3, QStringLiteral("数据传送结束") + dateText(today));

    const lxw_error result = workbook_close(workbook);
    if (result != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(result));
        return false;
    }
    return true;
}

QStringList gridTextLines(
    const QList<ExportColumn> &columns, const ExportRowSource &rows, const QDate &today)
{
    QStringList lines;
    QList<int> textWidths;
    QString header;
    for (const ExportColumn &column : columns) {
        QString caption = column.title;
        if (column.present) {
            const int length = gbkLength(caption);
            const int side
                = (column.width % 2 ? column.width - length + 1 : column.width - length) / 2;
            caption = blanks(side) + caption + blanks(side);
        } else {
            caption += QStringLiteral("  ");
        }
        textWidths << gbkLength(caption);
        header += QLatin1Char(' ') + caption;
    }
    lines << header;

    QVariantList values;
    while (rows(values)) {
        QString line;
        for (int c = 0; c < columns.size(); ++c) {
            const ExportColumn &column = columns.at(c);
            if (!column.present) {
                line += QLatin1Char(' ') + blanks(column.width);
                continue;
            }
            const QString text = exportValueText(values.value(c), column.kind);
            const QString pad = blanks(textWidths.at(c) - gbkLength(text));
            line += QLatin1Char(' ') + (isNumber(column.kind) ? pad + text : text + pad);
        }
        lines << line;
    }
    lines << QStringLiteral("数据传输结束") + dateText(today);
    return lines;
}

bool writeGridTextDocument(const QString &fileName, const QList<ExportColumn> &columns,
    const ExportRowSource &rows, const QDate &today, QString *error)
{
    QTextDocument document;
    document.setMetaInformation(QTextDocument::DocumentTitle, QStringLiteral("Word 格式数据"));
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(9);
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    const QStringList lines = gridTextLines(columns, rows, today);
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(lines.at(i));
    }
    QTextDocumentWriter writer(fileName, "odf");
    if (!createLibraryFile(fileName) || !writer.write(&document)) {
        if (error)
            *error = writer.device() ? writer.device()->errorString() : QString();
        return false;
    }
    return true;
}

bool openDocument(const QString &fileName)
{
    if (documentOpener())
        return documentOpener()(fileName);
    // Without the desktop's launcher Qt only prints an English line on the terminal the
    // operator never sees; the caller says in Chinese what could not be opened instead.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

void setDocumentOpener(DocumentOpener opener)
{
    documentOpener() = std::move(opener);
}

} // namespace lectora
