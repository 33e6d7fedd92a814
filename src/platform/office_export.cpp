#include "office_export.h"

#include "platform/money_dates.h"

#include "file_failure.h"
#include "gbk.h"
#include "library_files.h"
#include "on_demand_library.h"
#include "safe_file.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QIODevice>
#include <QProcess>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTimer>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <memory>
#include <utility>

namespace lectora {

namespace {

// The workbook writer's functions; the library is loaded by the first export to Excel.
struct WorkbookFunctions
{
    decltype(&workbook_new) workbookNew;
    decltype(&workbook_add_worksheet) addWorksheet;
    decltype(&workbook_add_format) addFormat;
    decltype(&format_set_num_format) setNumFormat;
    decltype(&worksheet_write_string) writeString;
    decltype(&worksheet_write_number) writeNumber;
    decltype(&worksheet_write_boolean) writeBoolean;
    decltype(&worksheet_write_datetime) writeDatetime;
    decltype(&workbook_close) close;
    decltype(&lxw_strerror) errorText;
};

const WorkbookFunctions *workbookFunctions(QString *error)
{
    static OnDemandLibrary<WorkbookFunctions> library(
        "xlsxwriter", 4, [](LibrarySymbols &symbol, WorkbookFunctions &f) {
            symbol(f.workbookNew, "workbook_new");
            symbol(f.addWorksheet, "workbook_add_worksheet");
            symbol(f.addFormat, "workbook_add_format");
            symbol(f.setNumFormat, "format_set_num_format");
            symbol(f.writeString, "worksheet_write_string");
            symbol(f.writeNumber, "worksheet_write_number");
            symbol(f.writeBoolean, "worksheet_write_boolean");
            symbol(f.writeDatetime, "worksheet_write_datetime");
            symbol(f.close, "workbook_close");
            symbol(f.errorText, "lxw_strerror");
        });
    return library.functions(error);
}

DocumentOpener &documentOpener()
{
    static DocumentOpener opener;
    return opener;
}

bool isNumber(ExportKind kind)
{
    return kind == ExportKind::Integer || kind == ExportKind::Decimal;
}

bool readsAsNumber(const QVariant &value)
{
    bool ok = false;
    value.toDouble(&ok);
    return ok;
}

// An integer column's value as text: a fraction the column happens to hold stays as it is.
QString wholeNumberText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    default:
        break;
    }
    const double number = value.toDouble();
    if (std::trunc(number) == number && std::abs(number) < 1e15)
        return QString::number(qlonglong(number));
    return value.toString();
}

} // namespace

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
    // A value of a number column that holds no number goes out as it is, never as 0.
    if (isNumber(kind) && !readsAsNumber(value))
        return value.toString();
    switch (kind) {
    case ExportKind::Decimal:
        return QString::number(value.toDouble(), 'f', 2);
    case ExportKind::Integer:
        return wholeNumberText(value);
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

namespace {
// Why the workbook writer could not finish `fileName`: the system's reason where the
// writer failed on the disk, else its error number (its own texts are English).
QString workbookFailure(const QString &fileName, lxw_error result, int system)
{
    switch (system) {
    case ENOSPC:
    case EDQUOT:
    case EACCES:
    case EPERM:
    case EROFS:
    case EIO:
    case ENOENT:
    case EFBIG:
        return fileFailureText(fileName, system, true);
    default:
        return fileFailureText(
            fileName, QStringLiteral("表格程序库出错（错误号 %1）").arg(int(result)), true);
    }
}
} // namespace

bool workbookWriterLoads(QString *why)
{
    return workbookFunctions(why) != nullptr;
}

namespace {
// One worksheet of a workbook being written, with the formats its cells take.
class WorkbookSheet
{
public:
    WorkbookSheet(const WorkbookFunctions &xlsx, lxw_workbook *workbook)
        : m_xlsx(xlsx)
        , m_sheet(xlsx.addWorksheet(workbook, nullptr))
        , m_decimals(numberFormat(xlsx, workbook, "0.00"))
        , m_dates(numberFormat(xlsx, workbook, "yyyy-mm-dd"))
    { }

    void writeText(lxw_row_t row, lxw_col_t col, const QString &text)
    {
        if (!text.isEmpty())
            m_xlsx.writeString(m_sheet, row, col, text.toUtf8().constData(), nullptr);
    }

    // A value of `column` in the cell its kind takes; a number column's value that reads
    // as no number, or a date that is none, goes in as the text it is.
    void writeValue(lxw_row_t row, lxw_col_t col, const ExportColumn &column, const QVariant &value)
    {
        if (!column.present || column.kind == ExportKind::Picture || value.isNull())
            return;
        if (isNumber(column.kind) && !readsAsNumber(value)) {
            writeText(row, col, value.toString());
            return;
        }
        switch (column.kind) {
        case ExportKind::Decimal:
            m_xlsx.writeNumber(
                m_sheet, row, col, exportValueText(value, column.kind).toDouble(), m_decimals);
            break;
        case ExportKind::Integer:
            // A number as the cell holds it; a fraction is not cut to its whole part.
            m_xlsx.writeNumber(m_sheet, row, col, value.toDouble(), nullptr);
            break;
        case ExportKind::Boolean:
            m_xlsx.writeBoolean(m_sheet, row, col, value.toBool() ? 1 : 0, nullptr);
            break;
        case ExportKind::Date: {
            const QDate date = dateFromText(exportValueText(value, column.kind));
            if (date.isValid()) {
                lxw_datetime when { date.year(), date.month(), date.day(), 0, 0, 0 };
                m_xlsx.writeDatetime(m_sheet, row, col, &when, m_dates);
            } else {
                writeText(row, col, value.toString());
            }
            break;
        }
        default:
            writeText(row, col, value.toString());
        }
    }

private:
    static lxw_format *numberFormat(
        const WorkbookFunctions &xlsx, lxw_workbook *workbook, const char *pattern)
    {
        lxw_format *format = xlsx.addFormat(workbook);
        xlsx.setNumFormat(format, pattern);
        return format;
    }

    const WorkbookFunctions &m_xlsx;
    lxw_worksheet *m_sheet;
    lxw_format *m_decimals;
    lxw_format *m_dates;
};
} // namespace

bool writeGridWorkbook(const QString &fileName, const QList<ExportColumn> &columns,
    const ExportRowSource &rows, const QDate &today, QString *error)
{
    const WorkbookFunctions *xlsx = workbookFunctions(error);
    if (!xlsx)
        return false;
    // The library writes the temporary file beside the workbook, which takes the old one's
    // place only when the library has closed it whole and it is on the disk.
    WholeFileWriter file(fileName);
    const int opened = file.open();
    if (opened) {
        if (error)
            *error = fileFailureText(fileName, opened, true);
        return false;
    }
    // The workbook holds library data: it gets the library's mode before the rows go in.
    giveLibraryMode(file.handle(), fileName);
    const QByteArray path = QFile::encodeName(file.temporaryName());
    lxw_workbook *workbook = xlsx->workbookNew(path.constData());
    if (!workbook) {
        if (error)
            *error = fileFailureText(fileName, errno, true);
        return false;
    }
    WorkbookSheet sheet(*xlsx, workbook);
    for (int c = 0; c < columns.size(); ++c)
        sheet.writeText(0, lxw_col_t(c), columns.at(c).title);
    lxw_row_t row = 0;
    QVariantList values;
    while (rows(values)) {
        ++row;
        for (int c = 0; c < columns.size(); ++c)
            sheet.writeValue(row, lxw_col_t(c), columns.at(c), values.value(c));
    }
    // The trailer sits in column D, four rows below the last record.
    sheet.writeText(row + 4, 3, QStringLiteral("数据传送结束") + dateText(today));

    const lxw_error result = xlsx->close(workbook);
    if (result != LXW_NO_ERROR) {
        const int system = errno;
        if (error)
            *error = workbookFailure(fileName, result, system);
        return false;
    }
    if (const int failed = file.commit(isWholeZip)) {
        if (error)
            *error = fileFailureText(fileName, failed, true);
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
    // The document is made whole in memory and then written whole.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!QTextDocumentWriter(&buffer, "odf").write(&document)) {
        if (error)
            *error = fileFailureText(fileName, QStringLiteral("文档生成不了"), true);
        return false;
    }
    WholeFileWriter file(fileName);
    int failed = file.open();
    if (!failed) {
        giveLibraryMode(file.handle(), fileName);
        failed = file.write(bytes);
    }
    if (!failed)
        failed = file.commit(isWholeZip);
    if (failed && error)
        *error = fileFailureText(fileName, failed, true);
    return failed == 0;
}

bool openDocument(const QString &fileName, const std::function<void()> &notOpened,
    const std::function<void()> &settled)
{
    auto settle = std::make_shared<std::function<void()>>(settled);
    const auto settleOnce = [settle] {
        if (*settle) {
            const auto run = std::exchange(*settle, {});
            run();
        }
    };
    const auto failed = [&] {
        notOpened();
        settleOnce();
        return false;
    };
    if (documentOpener()) {
        if (!documentOpener()(fileName))
            return failed();
        settleOnce();
        return true;
    }
    // The launcher is run so that its failure is seen: QDesktopServices only tells that it
    // started, and its complaints go to a terminal the operator never sees.
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (launcher.isEmpty())
        return failed();
    // Without a parent: a program still running when lectora ends (the browser the
    // launcher waits for) is left running, not killed with the object.
    auto *process = new QProcess;
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer running;
    running.start();
    // Some launchers wait for the program they start and end with its exit status: an
    // error long after the start is that program's, not a document left unopened.
    QObject::connect(process, &QProcess::finished, process,
        [process, running, notOpened, settleOnce](int exitCode, QProcess::ExitStatus status) {
            process->deleteLater();
            if ((status != QProcess::NormalExit || exitCode != 0)
                && running.elapsed() < kLauncherVerdictMs)
                notOpened();
            settleOnce();
        });
    process->start(launcher, { fileName });
    if (!process->waitForStarted()) {
        delete process;
        return failed();
    }
    QTimer::singleShot(kLauncherVerdictMs, process, settleOnce);
    return true;
}

void setDocumentOpener(DocumentOpener opener)
{
    documentOpener() = std::move(opener);
}

} // namespace lectora
