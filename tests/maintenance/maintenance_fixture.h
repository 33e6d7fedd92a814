#pragma once

#include "platform/database.h"

#include <QMap>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace lectora::test {

// Every row of a table in row order, each value as text (blobs in hex), for comparing
// a library before and after.
inline QList<QStringList> dumpTable(QSqlDatabase db, const QString &table)
{
    QList<QStringList> rows;
    QSqlQuery query = execSql(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
    while (query.next()) {
        QStringList row;
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i) {
            const QVariant value = record.value(i);
            row << record.fieldName(i).toUpper() + QLatin1Char('=')
                    + (value.isNull() ? QStringLiteral("<null>")
                            : value.typeId() == QMetaType::QByteArray
                            ? QString::fromLatin1(value.toByteArray().toHex())
                            : value.toString());
        }
        rows << row;
    }
    return rows;
}

inline QMap<QString, QList<QStringList>> dumpTables(QSqlDatabase db, const QStringList &tables)
{
    QMap<QString, QList<QStringList>> dump;
    for (const QString &table : tables)
        if (tableExists(db, table))
            dump.insert(table.toUpper(), dumpTable(db, table));
    return dump;
}

// The library's tables, as the schema lists them.
inline QStringList libraryTables(QSqlDatabase db)
{
    return stringColumn(db,
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                       "AND name NOT LIKE 'sqlite_%' ORDER BY name"));
}

// True when python3-dbf, the independent writer of the dBASE fixtures, is installed.
inline bool havePythonDbf()
{
    QProcess probe;
    probe.start(
        QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), QStringLiteral("import dbf") });
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit
        && probe.exitCode() == 0;
}

// Runs a python3 script with `folder` as its argument; the error output when it fails.
inline QString runPython(const QString &script, const QString &folder)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), script, folder });
    if (!python.waitForFinished(60000))
        return QStringLiteral("python3 did not finish");
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return QString::fromLocal8Bit(python.readAllStandardError()) + QStringLiteral(" (failed)");
    return {};
}

} // namespace lectora::test
