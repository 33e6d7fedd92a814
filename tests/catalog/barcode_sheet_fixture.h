#pragma once

// What the barcode sheet's tests share: a pool of label codes and the tools that read a
// printed sheet back.

#include "outside_tools.h"
#include "platform/report/document.h"
#include "platform/sql_query.h"

#include <QByteArray>
#include <QDebug>
#include <QPrinter>
#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace lectora::test {

inline void addCodes(QSqlDatabase db, const QString &batch, const QStringList &codes)
{
    for (const QString &code : codes)
        execSql(db, QStringLiteral("INSERT INTO TSGTMGL (PH, TXM) VALUES (?, ?)"), { batch, code });
}

inline QStringList numbered(int from, int to, int width, const QString &prefix = {})
{
    QStringList codes;
    for (int i = from; i <= to; ++i)
        codes << prefix
                + QString::number(i).rightJustified(width - prefix.size(), QLatin1Char('0'));
    return codes;
}

// Runs a tool to its end; its standard output, or nothing when it fails (or is not
// installed: the run is then recorded as skipped).
inline QByteArray runTool(const QString &program, const QStringList &args)
{
    if (outsideTool(program).isEmpty())
        return {};
    QProcess tool;
    tool.start(program, args);
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit) {
        qWarning() << program << args << "did not finish";
        return {};
    }
    return tool.readAllStandardOutput();
}

// The first page of `document` printed to a PDF file at the printer resolution `printDpi`,
// its top `heightPx` pixels rendered at `readDpi` by pdftoppm and read by zbarimg: one line
// "SYMBOLOGY:data" per symbol read. Nothing when the sheet could not be printed.
inline QStringList scanPrintedSheet(
    const report::Document &document, int printDpi, int readDpi, int heightPx)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(printDpi);
        if (!report::printDocument(document, printer))
            return {};
    }
    const QString stem = dir.filePath(QStringLiteral("page"));
    runTool(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QString::number(readDpi), QStringLiteral("-gray"),
            QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-H"),
            QString::number(heightPx), pdf, stem });
    return QString::fromUtf8(
        runTool(QStringLiteral("zbarimg"),
            { QStringLiteral("--nodbus"), QStringLiteral("-q"), stem + QStringLiteral(".png") }))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace lectora::test
