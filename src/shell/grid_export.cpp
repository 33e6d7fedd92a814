#include "grid_export.h"

#include "grid_columns.h"
#include "paged_table_model.h"
#include "platform/sql_query.h"
#include "record_keys.h"

#include "platform/clock.h"
#include "platform/interaction.h"
#include "platform/office_export.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QSqlField>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>

namespace lectora {

namespace {

struct GridSource
{
    QList<ExportColumn> columns;
    ExportRowSource rows;
};

// The shown columns and a reader of the model's rows in their order.
GridSource gridSource(const QTableView *grid, const ExportKinds &kinds)
{
    GridSource source;
    QAbstractItemModel *model = grid->model();
    const QSqlRecord record = modelFields(model);
    if (record.isEmpty())
        return source;
    // A query model reads all its rows now; a paged one reads them a page at a time.
    if (auto *query = qobject_cast<QSqlQueryModel *>(model))
        fetchAllRows(*query);
    QList<int> logical;
    for (const GridColumn &c : gridColumns(grid)) {
        const int index = record.indexOf(c.field);
        ExportColumn column { c.title, c.width, index >= 0, ExportKind::Text };
        if (index >= 0)
            column.kind = exportKindOfMetaType(record.field(index).metaType().id());
        if (index >= 0 && column.kind == ExportKind::Text)
            column.kind = kinds.value(c.field.toUpper(), ExportKind::Text);
        source.columns << column;
        logical << index;
    }
    auto row = std::make_shared<int>(0);
    source.rows = [model, logical, row](QVariantList &values) {
        if (*row >= model->rowCount())
            return false;
        values.clear();
        for (int index : logical)
            values << (index >= 0 ? model->index(*row, index).data(Qt::EditRole) : QVariant());
        ++*row;
        // A long export keeps the screen painted.
        QCoreApplication::processEvents();
        return true;
    };
    return source;
}

const QString kExportPrefix = QStringLiteral("grid");

QString exportFile(const QString &tempDir, const QString &suffix)
{
    return QDir(tempDir).filePath(kExportPrefix + NewRecordKey() + suffix);
}

// An export no program opened is kept for the operator under a name of its own, which
// the start's clean-up of the exports leaves alone; the message after the window's own
// words says where it is.
QString keptExportNote(const QString &file)
{
    const QFileInfo info(file);
    const QString kept = info.dir().filePath(QStringLiteral("导出数据-")
        + Clock::current().nowLocal().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('-')
        + info.completeBaseName().mid(kExportPrefix.size()) + QLatin1Char('.') + info.suffix());
    if (!QFile::rename(file, kept)) {
        QFile::remove(file);
        return {};
    }
    return QStringLiteral("\n数据已保存在文件“%1”中，可用能打开该文件的程序打开，"
                          "或复制到其他计算机上打开。")
        .arg(QDir::toNativeSeparators(kept));
}

} // namespace

bool ExportGridToExcel(const QTableView *grid, const QString &tempDir, const ExportKinds &kinds)
{
    // Without its writer library no workbook can be made: the operator is told which.
    if (QString why; !workbookWriterLoads(&why)) {
        showMessage(nullptr, why, MessageIcon::Information, QStringLiteral("系统提示"));
        return false;
    }
    const GridSource source = gridSource(grid, kinds);
    const QString file = exportFile(tempDir, QStringLiteral(".xlsx"));
    if (QString why;
        !writeGridWorkbook(file, source.columns, source.rows, Clock::current().today(), &why)) {
        // The window's words first, and under them what really failed.
        showMessage(nullptr, QStringLiteral("  数据传输失败，请确认OLE EXCEL是否运行中！\n") + why,
            MessageIcon::Information, QStringLiteral("系统提示"));
        return false;
    }
    return openDocument(file, [file] {
        showMessage(nullptr,
            QStringLiteral("系统提示：无法链结Excel，请确认是否安装！") + keptExportNote(file),
            MessageIcon::Information, QStringLiteral("信息"));
    });
}

bool ExportGridToWord(const QTableView *grid, const QString &tempDir, const ExportKinds &kinds)
{
    const GridSource source = gridSource(grid, kinds);
    const QString file = exportFile(tempDir, QStringLiteral(".odt"));
    if (QString why;
        !writeGridTextDocument(file, source.columns, source.rows, Clock::current().today(), &why)) {
        showMessage(
            nullptr, QStringLiteral("  数据传输失败！  \n") + why, MessageIcon::Information);
        return false;
    }
    return openDocument(file, [file] {
        showMessage(nullptr, QStringLiteral("  数据传输失败！  ") + keptExportNote(file),
            MessageIcon::Information);
    });
}

void removeGridExports(const QString &tempDir)
{
    if (tempDir.isEmpty())
        return;
    const QDir dir(tempDir);
    const QStringList exports = dir.entryList(
        { kExportPrefix + QStringLiteral("*.xlsx"), kExportPrefix + QStringLiteral("*.odt") },
        QDir::Files);
    for (const QString &name : exports)
        QFile::remove(dir.filePath(name));
}

} // namespace lectora
