#pragma once

// What the barcode sheet's tests share: a pool of label codes and the tools that read a
// printed sheet back.

#include "outside_tools.h"
#include "platform/sql_query.h"

#include <QByteArray>
#include <QDebug>
#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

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

} // namespace lectora::test
