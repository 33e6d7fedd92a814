#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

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

// A connection of the engine's own with each statement prepared once and values bound
// as text: what a hand-written program pays for the same statements, the floor of a
// figure measured through the program's layers.
class SqliteFloor
{
public:
    explicit SqliteFloor(const QString &file)
    {
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr)
            != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        sqlite3_busy_timeout(m_db, 5000);
        run("PRAGMA synchronous = NORMAL");
        // As the program's own connections: a background checkpointer copies the log back.
        run("PRAGMA wal_autocheckpoint = 10000");
    }
    ~SqliteFloor()
    {
        for (sqlite3_stmt *s : std::as_const(m_statements))
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    SqliteFloor(const SqliteFloor &) = delete;
    SqliteFloor &operator=(const SqliteFloor &) = delete;

    // Runs `sql` to its end, reading every column of every row; the first row's columns.
    QList<QByteArray> run(const QString &sql, const QList<QByteArray> &values = {})
    {
        sqlite3_stmt *&s = m_statements[sql];
        if (!s
            && sqlite3_prepare_v3(
                   m_db, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr)
                != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        for (int i = 0; i < values.size(); ++i)
            sqlite3_bind_text(
                s, i + 1, values.at(i).constData(), int(values.at(i).size()), SQLITE_STATIC);
        QList<QByteArray> first;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(s);
            for (int c = 0; c < columns; ++c) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
                if (first.size() < columns)
                    first << QByteArray(text ? text : "", sqlite3_column_bytes(s, c));
            }
        }
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return first;
    }

private:
    sqlite3 *m_db = nullptr;
    QHash<QString, sqlite3_stmt *> m_statements;
};

} // namespace lectora
