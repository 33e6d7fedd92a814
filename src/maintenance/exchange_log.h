#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace lectora::maintenance {

// The log line of a table: caption, "--------" and the word.
QString exchangeLogLine(const QString &caption, const QString &word);

// The values of a file that do not convert, field by field (the first record, why, and how
// many records), and how many records hold any: a table is refilled only from a file
// without them.
class ValueFailures
{
public:
    explicit ValueFailures(qsizetype fields)
        : m_fields(fields)
    { }

    // Value `field` of `record` (1-based) does not convert, for `why`.
    void add(int field, qint64 record, const QString &why)
    {
        Field &failed = m_fields[field];
        if (failed.count++ == 0) {
            failed.first = record;
            failed.why = why;
        }
        m_inRecord = true;
    }
    // The record whose values were added is done.
    void endRecord()
    {
        m_failedRecords += m_inRecord;
        m_inRecord = false;
    }
    bool isEmpty() const { return m_failedRecords == 0; }

    // The log lines under `caption`: one per field, naming `path` and the field as `where`
    // names it, then the total.
    QStringList lines(
        const QString &caption, const QString &path, const std::function<QString(int)> &where) const
    {
        QStringList lines;
        for (int f = 0; f < m_fields.size(); ++f) {
            const Field &failed = m_fields.at(f);
            if (failed.count == 0)
                continue;
            lines << exchangeLogLine(caption,
                QStringLiteral("Error: %1的%2，第%3条记录：%4；共%5条记录不能转换")
                    .arg(path, where(f))
                    .arg(failed.first)
                    .arg(failed.why)
                    .arg(failed.count));
        }
        lines << exchangeLogLine(caption,
            QStringLiteral("Error: 共%1条记录有不能转换的值，数据表未改动").arg(m_failedRecords));
        return lines;
    }

private:
    struct Field
    {
        qint64 first = 0;
        QString why;
        int count = 0;
    };
    QList<Field> m_fields;
    qint64 m_failedRecords = 0;
    bool m_inRecord = false;
};

} // namespace lectora::maintenance
