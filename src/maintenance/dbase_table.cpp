#include "maintenance/dbase_table.h"

#include "platform/gbk.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

namespace lectora::maintenance {

namespace {

// The field types of the dBASE family; any other byte is a damaged descriptor.
bool knownType(char type)
{
    return type != 0 && QByteArrayView("CNFDLMIBYTGPVW0@+OQ").contains(type);
}

bool memoType(char type)
{
    return type == 'M' || type == 'G' || type == 'P' || type == 'W';
}

// Trailing blanks and NULs cut, as the programs pad their fields.
QByteArray rightTrimmed(const char *data, int length)
{
    while (length > 0 && (data[length - 1] == ' ' || data[length - 1] == '\0'))
        --length;
    return QByteArray(data, length);
}

QString memoPath(const QString &tablePath, bool *fpt)
{
    const QFileInfo info(tablePath);
    const QString base = info.completeBaseName();
    const QStringList entries = info.dir().entryList(QDir::Files);
    for (const QString &suffix : { QStringLiteral("fpt"), QStringLiteral("dbt") }) {
        for (const QString &entry : entries) {
            const QFileInfo candidate(entry);
            if (candidate.completeBaseName().compare(base, Qt::CaseInsensitive) == 0
                && candidate.suffix().compare(suffix, Qt::CaseInsensitive) == 0) {
                *fpt = suffix == QLatin1String("fpt");
                return info.dir().filePath(entry);
            }
        }
    }
    return {};
}

bool mapOrRead(QFile &file, QByteArray &bytes, const uchar *&data, qint64 &size)
{
    size = file.size();
    if (size == 0) {
        data = nullptr;
        return true;
    }
    data = file.map(0, size);
    if (!data) {
        bytes = file.readAll();
        if (bytes.size() != size)
            return false;
        data = reinterpret_cast<const uchar *>(bytes.constData());
    }
    return true;
}

} // namespace

DbfTable::DbfTable() = default;
DbfTable::~DbfTable()
{
    close();
}

void DbfTable::close()
{
    m_file.close();
    m_memoFile.close();
    m_bytes.clear();
    m_memoBytes.clear();
    m_data = m_memo = nullptr;
    m_size = m_memoSize = 0;
    m_fields.clear();
    m_hasNullFlags = false;
    m_recordCount = 0;
}

bool DbfTable::isVisualFoxPro() const
{
    return m_version == 0x30 || m_version == 0x31 || m_version == 0x32;
}

bool DbfTable::refuse(const QString &why)
{
    m_error = why;
    close();
    return false;
}

bool DbfTable::open(const QString &path)
{
    close();
    m_error.clear();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return refuse(m_file.errorString());
    if (!mapOrRead(m_file, m_bytes, m_data, m_size) || m_size < 32)
        return refuse(QStringLiteral("不是dBASE表: ") + path);
    m_version = m_data[0];
    const qint64 count = qFromLittleEndian<quint32>(m_data + 4);
    m_headerLength = qFromLittleEndian<quint16>(m_data + 8);
    m_recordLength = qFromLittleEndian<quint16>(m_data + 10);
    if (m_headerLength < 33 || m_headerLength > m_size || m_recordLength < 1) {
        return refuse(QStringLiteral("不是dBASE表: ") + path);
    }
    // The header must describe the file exactly (an end-of-file mark may follow the
    // records): a table cut short or with a damaged count or length would otherwise give
    // some of its rows, or garbage, in place of all of them.
    const qint64 expected = m_headerLength + count * m_recordLength;
    if (m_size != expected && !(m_size == expected + 1 && m_data[m_size - 1] == 0x1A)) {
        return refuse(
            QStringLiteral("dBASE表%1的表头与文件长度不符：%2条记录、每条%3字节，文件%4字节")
                .arg(path)
                .arg(count)
                .arg(m_recordLength)
                .arg(m_size));
    }
    m_recordCount = int(count);
    // Every record begins with its deletion flag: a header whose length is off puts the
    // records where they are not.
    for (qint64 row = 0; row < count; ++row) {
        const uchar flag = m_data[m_headerLength + row * m_recordLength];
        if (flag != ' ' && flag != '*') {
            return refuse(
                QStringLiteral("dBASE表%1的第%2条记录不在表头所说的位置").arg(path).arg(row + 1));
        }
    }

    const bool vfp = isVisualFoxPro();
    int nextOffset = 1;
    int nullBits = 0;
    bool hasMemo = false;
    QList<DbfField> all;
    qint64 at = 32;
    for (; at + 32 <= m_headerLength && m_data[at] != 0x0D; at += 32) {
        const uchar *d = m_data + at;
        DbfField field;
        const char *name = reinterpret_cast<const char *>(d);
        field.name = QString::fromLatin1(name, int(qstrnlen(name, 11))).trimmed();
        field.type = char(QChar::fromLatin1(char(d[11])).toUpper().toLatin1());
        field.length = d[16];
        field.decimals = d[17];
        // Character fields longer than 255 keep the high byte in the decimals.
        if (field.type == 'C' && !vfp && field.decimals > 0)
            field.length += field.decimals * 256, field.decimals = 0;
        if (vfp)
            field.offset = int(qFromLittleEndian<quint32>(d + 12)) - 1;
        else
            field.offset = nextOffset - 1;
        nextOffset += field.length;
        if (vfp && field.type != '0' && (d[18] & 0x02)) {
            field.nullable = true;
            field.nullBit = nullBits++;
        }
        // Variable-length fields keep their used length in a null-flags bit too.
        if (vfp && (field.type == 'V' || field.type == 'Q'))
            ++nullBits;
        if (!knownType(field.type) || field.length == 0 || field.offset < 0
            || field.offset + field.length > m_recordLength - 1) {
            return refuse(QStringLiteral("dBASE表%1的字段描述有误").arg(path));
        }
        if (memoType(field.type))
            hasMemo = true;
        all << field;
    }
    if (at >= m_headerLength || m_data[at] != 0x0D || all.isEmpty()) {
        return refuse(QStringLiteral("dBASE表%1的字段描述超出了表头").arg(path));
    }
    if (nextOffset != m_recordLength) {
        return refuse(QStringLiteral("dBASE表%1的记录长度%2与各字段长度之和%3加1不符")
                          .arg(path)
                          .arg(m_recordLength)
                          .arg(nextOffset - 1));
    }
    for (const DbfField &field : std::as_const(all)) {
        if (field.type == '0') {
            m_nullFlags = field;
            m_hasNullFlags = true;
        } else {
            m_fields << field;
        }
    }
    if (hasMemo) {
        const QString memoFile = memoPath(path, &m_fptMemo);
        if (!memoFile.isEmpty()) {
            m_memoFile.setFileName(memoFile);
            if (m_memoFile.open(QIODevice::ReadOnly)
                && mapOrRead(m_memoFile, m_memoBytes, m_memo, m_memoSize) && m_memoSize >= 512) {
                if (m_fptMemo) {
                    m_memoBlockSize = qFromBigEndian<quint16>(m_memo + 6);
                } else {
                    // dBASE III leaves the block size at 0 and uses 512; dBASE IV
                    // writes it at byte 20.
                    const int size = qFromLittleEndian<quint16>(m_memo + 20);
                    m_memoBlockSize = (m_version == 0x8B && size > 0) ? size : 512;
                }
                if (m_memoBlockSize <= 0)
                    m_memoBlockSize = 512;
            } else {
                m_memo = nullptr;
                m_memoSize = 0;
            }
        }
    }
    return true;
}

int DbfTable::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const uchar *DbfTable::recordData(int row) const
{
    if (row < 0 || row >= m_recordCount)
        return nullptr;
    return m_data + m_headerLength + qint64(row) * m_recordLength;
}

bool DbfTable::isDeleted(int row) const
{
    const uchar *rec = recordData(row);
    return rec && rec[0] == '*';
}

bool DbfTable::isNull(const uchar *rec, const DbfField &field) const
{
    if (!field.nullable || !m_hasNullFlags || field.nullBit < 0)
        return false;
    const int byte = field.nullBit / 8;
    if (byte >= m_nullFlags.length)
        return false;
    return (rec[1 + m_nullFlags.offset + byte] >> (field.nullBit % 8)) & 1;
}

QVariant DbfTable::memo(const QByteArray &pointer, bool binaryPointer, bool text) const
{
    if (!m_memo)
        return {};
    qint64 block = 0;
    if (binaryPointer) {
        block = qFromLittleEndian<quint32>(pointer.constData());
    } else {
        bool ok = false;
        block = pointer.trimmed().toLongLong(&ok);
        if (!ok)
            return {};
    }
    if (block <= 0)
        return {};
    const qint64 start = block * m_memoBlockSize;
    if (start >= m_memoSize)
        return {};
    const uchar *d = m_memo + start;
    const qint64 room = m_memoSize - start;
    QByteArray bytes;
    if (m_fptMemo) {
        if (room < 8)
            return {};
        const qint64 length = qFromBigEndian<quint32>(d + 4);
        bytes = QByteArray(reinterpret_cast<const char *>(d + 8), int(qMin(length, room - 8)));
    } else if (room >= 8 && d[0] == 0xFF && d[1] == 0xFF && d[2] == 0x08 && d[3] == 0x00) {
        // dBASE IV: the length counts the eight bytes of the block header.
        const qint64 length = qFromLittleEndian<quint32>(d + 4) - 8;
        bytes = QByteArray(
            reinterpret_cast<const char *>(d + 8), int(qBound<qint64>(0, length, room - 8)));
    } else {
        // dBASE III: the text runs to the end-of-file mark.
        qint64 end = 0;
        while (end < room && d[end] != 0x1A)
            ++end;
        bytes = QByteArray(reinterpret_cast<const char *>(d), int(end));
    }
    if (!text)
        return bytes;
    // Soft line breaks of old editors are kept out of the text.
    bytes.replace("\x8d\x0a", "");
    return fromGbk(rightTrimmed(bytes.constData(), int(bytes.size())));
}

QVariant DbfTable::value(int row, int column) const
{
    const uchar *rec = recordData(row);
    if (!rec || column < 0 || column >= m_fields.size())
        return {};
    const DbfField &field = m_fields.at(column);
    if (isNull(rec, field))
        return {};
    const uchar *d = rec + 1 + field.offset;
    const char *c = reinterpret_cast<const char *>(d);
    switch (field.type) {
    case 'C': {
        const QByteArray bytes = rightTrimmed(c, field.length);
        if (bytes.isEmpty())
            return {};
        return fromGbk(bytes);
    }
    case 'V': {
        // The used length is in the last byte when the field is not full.
        int length = field.length;
        if (m_hasNullFlags) {
            int bit = 0;
            for (const DbfField &f : m_fields) {
                if (&f == &field)
                    break;
                if (f.nullable)
                    ++bit;
                if (f.type == 'V' || f.type == 'Q')
                    ++bit;
            }
            if (field.nullable)
                ++bit;
            const int byte = bit / 8;
            if (byte < m_nullFlags.length
                && ((rec[1 + m_nullFlags.offset + byte] >> (bit % 8)) & 1))
                length = qMin<int>(d[field.length - 1], field.length - 1);
        }
        const QByteArray bytes = rightTrimmed(c, length);
        return bytes.isEmpty() ? QVariant() : QVariant(fromGbk(bytes));
    }
    case 'N':
    case 'F': {
        const QByteArray text = QByteArray(c, field.length).trimmed();
        if (text.isEmpty() || text.contains('*'))
            return {};
        bool ok = false;
        if (field.decimals == 0 && !text.contains('.') && !text.contains('e')
            && !text.contains('E')) {
            const qlonglong whole = text.toLongLong(&ok);
            if (ok)
                return whole;
        }
        const double number = text.toDouble(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    case 'D': {
        const QByteArray text = QByteArray(c, field.length).trimmed();
        if (text.size() != 8)
            return {};
        const QDate date = QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyyMMdd"));
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case 'L': {
        switch (c[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            return true;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            return false;
        default:
            return {};
        }
    }
    case 'I':
        if (field.length < 4)
            return {};
        return int(qFromLittleEndian<qint32>(d));
    case 'B':
        if (field.length < 8)
            return {};
        if (!isVisualFoxPro())
            return memo(QByteArray(c, field.length), false, false);
        return qFromLittleEndian<double>(d);
    case 'Y':
        if (field.length < 8)
            return {};
        return double(qFromLittleEndian<qint64>(d)) / 10000.0;
    case 'T': {
        if (field.length < 8)
            return {};
        const qint32 day = qFromLittleEndian<qint32>(d);
        const qint32 ms = qFromLittleEndian<qint32>(d + 4);
        if (day == 0 && ms == 0)
            return {};
        const QDate date = QDate::fromJulianDay(day);
        if (!date.isValid())
            return {};
        return QDateTime(date, QTime::fromMSecsSinceStartOfDay(qBound(0, ms, 86399999)));
    }
    case 'M':
    case 'G':
    case 'P':
    case 'W': {
        const bool binaryPointer = field.length == 4;
        return memo(QByteArray(c, field.length), binaryPointer, field.type == 'M');
    }
    default:
        return QByteArray(c, field.length);
    }
}

QVariantList DbfTable::record(int row) const
{
    QVariantList values;
    values.reserve(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i)
        values << value(row, i);
    return values;
}

} // namespace lectora::maintenance
