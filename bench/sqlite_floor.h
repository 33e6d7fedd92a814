#pragma once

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

// The time the sqlite3 shell takes for `sql` on `file`, read only: the floor a
// benchmark's figure is set beside.
inline double shellMs(const QString &sqlite3, const QString &file, const QString &sql)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(sqlite3, { QStringLiteral("-readonly"), file, sql + QLatin1Char(';') });
    p.waitForFinished(-1);
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace lectora
