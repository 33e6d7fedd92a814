#include "maintenance/dbase_table.h"

#include "platform/file_failure.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cmath>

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

// The lengths a field of `type` has in every file the programs write, as text ("8",
// "4或10"); empty for a type of any length.
QString fixedLengths(char type, bool vfp)
{
    switch (type) {
    case 'D':
        return QStringLiteral("8");
    case 'L':
        return QStringLiteral("1");
    case 'I':
    case '+':
        return QStringLiteral("4");
    case 'Y':
    case 'T':
    case '@':
    case 'O':
        return QStringLiteral("8");
    case 'B':
        return vfp ? QStringLiteral("8") : QStringLiteral("4或10");
    case 'M':
    case 'G':
    case 'P':
    case 'W':
        return QStringLiteral("4或10");
    default:
        return {};
    }
}

bool fitsFixedLength(const QString &lengths, int length)
{
    return lengths.isEmpty()
        || lengths.split(QStringLiteral("或")).contains(QString::number(length));
}

// Significant digits of a decimal number's text: leading zeros and the zeros that end
// its fraction do not count.
int significantDigits(QByteArrayView text)
{
    qsizetype end = text.size();
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == 'e' || text[i] == 'E')
            end = i;
    QByteArray digits;
    bool fraction = false;
    for (qsizetype i = 0; i < end; ++i) {
        if (text[i] == '.')
            fraction = true;
        else if (text[i] >= '0' && text[i] <= '9')
            digits += text[i];
    }
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == '0')
        ++first;
    qsizetype last = digits.size();
    if (fraction)
        while (last > first && digits[last - 1] == '0')
            --last;
    return int(last - first);
}

// The bytes of a value as the log shows them: text when it is printable, else hex.
QString shownBytes(const QByteArray &bytes)
{
    for (const char ch : bytes)
        if (uchar(ch) < 0x20 || uchar(ch) >= 0x7f)
            return bytes.toHex(' ');
    return QString::fromLatin1(bytes);
}

// Null with the reason, for a value whose bytes are no value of the field's type.
QVariant unreadable(QString *failure, const QString &why)
{
    if (failure)
        *failure = why;
    return {};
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
    m_text.reset();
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
    if (!readHeader(path) || !readFieldDescriptors(path))
        return false;
    if (std::any_of(m_fields.cbegin(), m_fields.cend(),
            [](const DbfField &field) { return memoType(field.type); }))
        openMemoFile(path);
    return true;
}

// The header's counts and lengths, checked against the file and its records.
bool DbfTable::readHeader(const QString &path)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return refuse(fileFailureText(m_file, false, errno));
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
    if (!readCodePage(path))
        return false;
    // Every record begins with its deletion flag: a header whose length is off puts the
    // records where they are not.
    for (qint64 row = 0; row < count; ++row) {
        const uchar flag = m_data[m_headerLength + row * m_recordLength];
        if (flag != ' ' && flag != '*') {
            return refuse(
                QStringLiteral("dBASE表%1的第%2条记录不在表头所说的位置").arg(path).arg(row + 1));
        }
    }
    return true;
}

// The code page of the text from the language-driver mark: text of a page that cannot be
// read exactly would come in as other characters.
bool DbfTable::readCodePage(const QString &path)
{
    const int mark = m_data[29];
    const int page = dbaseCodePageOfMark(mark);
    const QString hex = QString::number(mark, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    if (page == 0)
        return refuse(
            QStringLiteral("dBASE表%1的代码页标记0x%2不是已知的代码页，不能读出其中的文字")
                .arg(path, hex));
    m_text = std::make_unique<CodePageText>(page);
    if (!m_text->isReadable())
        return refuse(
            QStringLiteral("dBASE表%1的文字是代码页%2（标记0x%3），本程序不能准确读出这种代码页")
                .arg(path)
                .arg(page)
                .arg(hex));
    return true;
}

bool DbfTable::readFieldDescriptors(const QString &path)
{
    const bool vfp = isVisualFoxPro();
    int nextOffset = 1;
    int nullBits = 0;
    QList<DbfField> all;
    qint64 at = 32;
    for (; at + 32 <= m_headerLength && m_data[at] != 0x0D; at += 32) {
        const uchar *d = m_data + at;
        DbfField field;
        const char *name = reinterpret_cast<const char *>(d);
        field.name = columnName(QByteArray(name, int(qstrnlen(name, 11))));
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
        // A value of such a field would be read from bytes that are not its own.
        const QString lengths = fixedLengths(field.type, vfp);
        if (!fitsFixedLength(lengths, field.length)) {
            return refuse(QStringLiteral("dBASE表%1的字段%2是%3型，长%4字节；这种字段长%5字节")
                              .arg(path, field.name, QString(QLatin1Char(field.type)))
                              .arg(field.length)
                              .arg(lengths));
        }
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
    return true;
}

// A column's name in the file's code page, as the system that wrote it shows it (姓名, not
// the Latin-1 letters of its bytes); bytes the page does not read are shown as hex.
QString DbfTable::columnName(const QByteArray &bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes).trimmed();
    if (const std::optional<QString> name = m_text->decode(bytes))
        return name->trimmed();
    return shownBytes(bytes);
}

// The memo file beside the table; without one (or with a damaged one) memos read empty.
void DbfTable::openMemoFile(const QString &path)
{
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

QVariant DbfTable::memo(
    const QByteArray &pointer, bool binaryPointer, bool text, QString *failure) const
{
    qint64 block = 0;
    if (binaryPointer) {
        block = qFromLittleEndian<quint32>(pointer.constData());
    } else {
        const QByteArray number = pointer.trimmed();
        bool ok = number.isEmpty();
        if (!ok)
            block = number.toLongLong(&ok);
        if (!ok)
            return unreadable(failure, QStringLiteral("“%1”不是备注块号").arg(shownBytes(pointer)));
    }
    if (block <= 0)
        return {};
    if (!m_memo)
        return unreadable(failure, QStringLiteral("备注在第%1块，找不到备注文件").arg(block));
    const qint64 start = block * m_memoBlockSize;
    if (start >= m_memoSize || (m_fptMemo && m_memoSize - start < 8))
        return unreadable(failure, QStringLiteral("备注文件中没有第%1块").arg(block));
    const uchar *d = m_memo + start;
    const qint64 room = m_memoSize - start;
    QByteArray bytes;
    if (m_fptMemo) {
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
    bytes = m_text->withoutSoftBreaks(bytes);
    const QByteArray trimmed = rightTrimmed(bytes.constData(), int(bytes.size()));
    if (const std::optional<QString> decoded = m_text->decode(trimmed))
        return *decoded;
    return unreadable(failure, QStringLiteral("备注") + m_text->failure(trimmed));
}

namespace {

// An N or F field: a whole number, or a decimal one a double holds exactly.
QVariant numberValue(const QByteArray &digits, QString *failure)
{
    if (digits.isEmpty())
        return {};
    // Asterisks are a number that did not fit its field: its value is lost.
    const auto notNumber = [&] {
        return unreadable(failure, QStringLiteral("“%1”不是数字").arg(shownBytes(digits)));
    };
    if (digits.contains('*'))
        return notNumber();
    bool ok = false;
    if (!digits.contains('.') && !digits.contains('e') && !digits.contains('E')) {
        const qlonglong whole = digits.toLongLong(&ok);
        if (ok)
            return whole;
    }
    const double number = digits.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return notNumber();
    // A double holds 15 significant digits exactly; more would come in as another
    // number.
    if (significantDigits(digits) > 15)
        return unreadable(failure, QStringLiteral("“%1”超过15位有效数字").arg(shownBytes(digits)));
    return number;
}

QVariant logicalValue(const QByteArray &bytes, QString *failure)
{
    switch (bytes.at(0)) {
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
    case ' ':
    case '?':
        return {}; // never set
    default:
        return unreadable(failure, QStringLiteral("“%1”不是逻辑值").arg(shownBytes(bytes)));
    }
}

// A T field: the Julian day and the milliseconds of the day.
QVariant dateTimeValue(const uchar *d, int length, QString *failure)
{
    const qint32 day = qFromLittleEndian<qint32>(d);
    const qint32 ms = qFromLittleEndian<qint32>(d + 4);
    if (day == 0 && ms == 0)
        return {};
    const QDate date = QDate::fromJulianDay(day);
    if (!date.isValid() || ms < 0 || ms > 86399999)
        return unreadable(failure,
            QStringLiteral("“%1”不是日期时间")
                .arg(shownBytes(QByteArray(reinterpret_cast<const char *>(d), length))));
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(ms));
}

} // namespace

// The used length of a V field: in its last byte when its bit in the null flags says the
// field is not full.
int DbfTable::usedLength(const uchar *rec, const DbfField &field) const
{
    const uchar *d = rec + 1 + field.offset;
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
        if (byte < m_nullFlags.length && ((rec[1 + m_nullFlags.offset + byte] >> (bit % 8)) & 1))
            length = qMin<int>(d[field.length - 1], field.length - 1);
    }
    return length;
}

QVariant DbfTable::value(int row, int column, QString *failure) const
{
    const uchar *rec = recordData(row);
    if (!rec || column < 0 || column >= m_fields.size())
        return {};
    const DbfField &field = m_fields.at(column);
    if (isNull(rec, field))
        return {};
    const uchar *d = rec + 1 + field.offset;
    const char *c = reinterpret_cast<const char *>(d);
    // Text is of the file's code page throughout or refused: bytes of another code would
    // become other characters.
    auto text = [this, failure](const QByteArray &bytes) -> QVariant {
        if (bytes.isEmpty())
            return {};
        if (const std::optional<QString> decoded = m_text->decode(bytes))
            return *decoded;
        return unreadable(failure, m_text->failure(bytes));
    };
    switch (field.type) {
    case 'C':
        return text(rightTrimmed(c, field.length));
    case 'V':
        return text(rightTrimmed(c, usedLength(rec, field)));
    case 'N':
    case 'F':
        return numberValue(QByteArray(c, field.length).trimmed(), failure);
    case 'D': {
        const QByteArray digits = QByteArray(c, field.length);
        if (digits.trimmed().isEmpty())
            return {};
        const QDate date
            = QDate::fromString(QString::fromLatin1(digits), QStringLiteral("yyyyMMdd"));
        if (!date.isValid())
            return unreadable(failure, QStringLiteral("“%1”不是日期").arg(shownBytes(digits)));
        return date;
    }
    case 'L':
        return logicalValue(QByteArray(c, field.length), failure);
    case 'I':
        return int(qFromLittleEndian<qint32>(d));
    case 'B':
        if (!isVisualFoxPro())
            return memo(QByteArray(c, field.length), field.length == 4, false, failure);
        return qFromLittleEndian<double>(d);
    case 'Y':
        return double(qFromLittleEndian<qint64>(d)) / 10000.0;
    case 'T':
        return dateTimeValue(d, field.length, failure);
    case 'M':
    case 'G':
    case 'P':
    case 'W': {
        const bool binaryPointer = field.length == 4;
        return memo(QByteArray(c, field.length), binaryPointer, field.type == 'M', failure);
    }
    default:
        return QByteArray(c, field.length);
    }
}

QVariant DbfTable::numberText(int row, int column, QString *failure) const
{
    const uchar *rec = recordData(row);
    if (!rec || column < 0 || column >= m_fields.size() || !m_fields.at(column).isNumber())
        return {};
    const DbfField &field = m_fields.at(column);
    if (isNull(rec, field))
        return {};
    const QByteArray digits
        = QByteArray(reinterpret_cast<const char *>(rec + 1 + field.offset), field.length)
              .trimmed();
    if (digits.isEmpty())
        return {};
    // Decimal notation only: asterisks are a number that did not fit its field.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString text = QString::fromLatin1(digits);
    if (!isAscii(digits) || !number.match(text).hasMatch())
        return unreadable(failure, QStringLiteral("“%1”不是数字").arg(shownBytes(digits)));
    return text;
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
