#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QString>
#include <QVariant>

#include <algorithm>

namespace lectora {

inline double median(QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return ms.at(ms.size() / 2);
}

// `sql` with its values written in, for the shell: whole numbers as they are, the rest
// quoted.
inline QString inlined(QString sql, const QVariantList &values)
{
    for (const QVariant &v : values) {
        const int at = int(sql.indexOf(QLatin1Char('?')));
        const QString literal = v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
            ? v.toString()
            : QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QLatin1String("''"))
                + QLatin1Char('\'');
        sql.replace(at, 1, literal);
    }
    return sql;
}

// The time the sqlite3 shell takes for `sql` on `file`, read only, as its own timer
// tells it inside one session (the start of the process and the reading of the schema
// left out): the floor a benchmark's figure is set beside. The statement runs once
// before it is timed, so the shell's page cache is as warm as the program's connection,
// which has run it before. -1 when the shell fails.
inline double shellMs(const QString &sqlite3, const QString &file, const QString &sql)
{
    QProcess p;
    p.start(sqlite3, { QStringLiteral("-readonly"), file });
    p.write(QStringLiteral(".output /dev/null\nSELECT COUNT(*) FROM sqlite_master;\n%1;\n"
                           ".timer on\n%1;\n")
                .arg(sql)
                .toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const QByteArray out = p.readAllStandardOutput();
    // The timer prints a line for each statement of `sql`: the floor is their sum.
    double seconds = 0;
    int lines = 0;
    for (qsizetype at = out.indexOf("Run Time: real "); at >= 0;
         at = out.indexOf("Run Time: real ", at + 1)) {
        bool ok = false;
        seconds += out.mid(at + 15).split(' ').value(0).trimmed().toDouble(&ok);
        if (!ok)
            return -1;
        ++lines;
    }
    return lines > 0 ? seconds * 1000.0 : -1;
}

} // namespace lectora
