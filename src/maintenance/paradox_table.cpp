#include "maintenance/paradox_table.h"

#include "maintenance/paradox_memo_file.h"
#include "platform/file_failure.h"
#include "platform/gbk.h"
#include "platform/on_demand_library.h"

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QTemporaryDir>
#include <QTime>
#include <QtEndian>

// pxlib declares its functions without C linkage for C++.
extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lectora::maintenance {

namespace {

// Days between the Julian day numbers pxlib counts from and Paradox's day 1 (1.1.0001).
constexpr long kParadoxDayOffset = 1721425;

// pxlib's functions; the library is loaded by the first table read, not at the start.
struct PxlibFunctions
{
    decltype(&PX_boot) boot;
    decltype(&PX_new3) create;
    decltype(&PX_delete) destroy;
    decltype(&PX_open_file) openFile;
    decltype(&PX_create_file) createFile;
    decltype(&PX_close) close;
    decltype(&PX_set_parameter) setParameter;
    decltype(&PX_strdup) strdup;
    decltype(&PX_get_num_records) numRecords;
    decltype(&PX_get_num_fields) numFields;
    decltype(&PX_get_fields) fields;
    decltype(&PX_get_recordsize) recordSize;
    decltype(&PX_get_record) record;
    decltype(&PX_get_data_alpha) dataAlpha;
    decltype(&PX_get_data_long) dataLong;
    decltype(&PX_get_data_short) dataShort;
    decltype(&PX_get_data_double) dataDouble;
    decltype(&PX_get_data_byte) dataByte;
    decltype(&PX_SdnToGregorian) sdnToGregorian;
};

// The table, loaded and booted once; null with the reason when pxlib cannot be loaded.
const PxlibFunctions *pxlib(QString *error = nullptr)
{
    static OnDemandLibrary<PxlibFunctions> library(
        "px", 0, [](LibrarySymbols &symbol, PxlibFunctions &f) {
            symbol(f.boot, "PX_boot");
            symbol(f.create, "PX_new3");
            symbol(f.destroy, "PX_delete");
            symbol(f.openFile, "PX_open_file");
            symbol(f.createFile, "PX_create_file");
            symbol(f.close, "PX_close");
            symbol(f.setParameter, "PX_set_parameter");
            symbol(f.strdup, "PX_strdup");
            symbol(f.numRecords, "PX_get_num_records");
            symbol(f.numFields, "PX_get_num_fields");
            symbol(f.fields, "PX_get_fields");
            symbol(f.recordSize, "PX_get_recordsize");
            symbol(f.record, "PX_get_record");
            symbol(f.dataAlpha, "PX_get_data_alpha");
            symbol(f.dataLong, "PX_get_data_long");
            symbol(f.dataShort, "PX_get_data_short");
            symbol(f.dataDouble, "PX_get_data_double");
            symbol(f.dataByte, "PX_get_data_byte");
            symbol(f.sdnToGregorian, "PX_SdnToGregorian");
        });
    const PxlibFunctions *px = library.functions(error);
    static const bool booted = px && [px] {
        px->boot();
        return true;
    }();
    Q_UNUSED(booted);
    return px;
}

// pxlib reports errors through a handler; the last one becomes the error text.
void noteError(pxdoc_t *, int, const char *message, void *data)
{
    if (data)
        *static_cast<QString *>(data) = QString::fromLocal8Bit(message);
}

// The fixed part of a table's header; from Paradox 4 on an extension follows it, and the
// field types and lengths come after both.
constexpr int kFixedHeader = 0x58;
constexpr int kExtendedHeader = 0x78;
constexpr int kFirstExtendedVersion = 5;
// The first password word of a table with the extension; its checksum is in the second.
constexpr quint32 kExtendedPasswordMark = 0xFF00FF00;
constexpr int kBlockHeader = 6; // next block, previous block, bytes used less one record

// A field type and length that go together: numbers, dates and flags have their own
// length, a blob at least its 10-byte pointer.
bool fieldFits(int type, int length)
{
    switch (type) {
    case pxfAlpha:
    case pxfBytes:
    case pxfBCD:
        return length > 0;
    case pxfShort:
        return length == 2;
    case pxfDate:
    case pxfLong:
    case pxfTime:
    case pxfAutoInc:
        return length == 4;
    case pxfCurrency:
    case pxfNumber:
    case pxfTimestamp:
        return length == 8;
    case pxfLogical:
        return length == 1;
    case pxfMemoBLOb:
    case pxfBLOb:
    case pxfFmtMemoBLOb:
    case pxfOLE:
    case pxfGraphic:
        return length >= 10;
    default:
        return false;
    }
}

quint16 headerWord(const QByteArray &head, int at)
{
    return qFromLittleEndian<quint16>(head.constData() + at);
}

quint32 headerLong(const QByteArray &head, int at)
{
    return qFromLittleEndian<quint32>(head.constData() + at);
}

// The chain of data blocks of a table that is not protected (a protected one keeps its
// block headers enciphered): every link inside the file, no block twice, and the records
// of the blocks add up to the header's count.
QString blockChainProblem(QFile &file, int headerSize, int blockSize, int fileBlocks,
    int firstBlock, int recordSize, qint64 records)
{
    const int perBlock = (blockSize - kBlockHeader) / recordSize;
    QSet<int> seen;
    qint64 counted = 0;
    for (int block = firstBlock; block != 0;) {
        if (block < 1 || block > fileBlocks || seen.contains(block))
            return QStringLiteral("数据块链有误（块号%1）").arg(block);
        seen.insert(block);
        char raw[kBlockHeader];
        if (!file.seek(headerSize + qint64(block - 1) * blockSize)
            || file.read(raw, kBlockHeader) != kBlockHeader)
            return QStringLiteral("数据块%1读不出").arg(block);
        const QByteArray bytes(raw, kBlockHeader);
        const int used = qint16(headerWord(bytes, 4));
        if (used >= 0) {
            if (used % recordSize != 0 || used / recordSize >= perBlock)
                return QStringLiteral("数据块%1的记录长度有误").arg(block);
            counted += used / recordSize + 1;
        }
        block = headerWord(bytes, 0);
    }
    if (counted != records)
        return QStringLiteral("数据块中有%1条记录，表头记载%2条").arg(counted).arg(records);
    return {};
}

QString libraryType(char paradoxType)
{
    switch (paradoxType) {
    case pxfAlpha:
        return QStringLiteral("A");
    case pxfDate:
        return QStringLiteral("D");
    case pxfShort:
        return QStringLiteral("S");
    case pxfLong:
        return QStringLiteral("I");
    case pxfAutoInc:
        return QStringLiteral("+");
    case pxfCurrency:
        return QStringLiteral("$");
    case pxfNumber:
        return QStringLiteral("N");
    case pxfLogical:
        return QStringLiteral("L");
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
        return QStringLiteral("M");
    case pxfBLOb:
        return QStringLiteral("B");
    case pxfGraphic:
        return QStringLiteral("G");
    case pxfTime:
        return QStringLiteral("T");
    default:
        return {};
    }
}

// The memo file beside `table`: same name, suffix .mb in any case.
QString memoFileOf(const QString &table)
{
    const QFileInfo info(table);
    const QStringList candidates = info.dir().entryList(QDir::Files);
    for (const QString &name : candidates) {
        const QFileInfo candidate(name);
        if (candidate.completeBaseName() == info.completeBaseName()
            && candidate.suffix().compare(QStringLiteral("mb"), Qt::CaseInsensitive) == 0)
            return info.dir().filePath(name);
    }
    return {};
}

} // namespace

ParadoxHeader inspectParadoxTable(const QString &path)
{
    ParadoxHeader header;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        header.problem = fileFailureText(file, false, errno);
        return header;
    }
    const qint64 size = file.size();
    const QByteArray head = file.read(0x10000);
    auto refuse = [&header](const QString &why) {
        header.problem = why;
        return header;
    };
    if (head.size() < kFixedHeader)
        return refuse(QStringLiteral("文件太短，不是Paradox表"));
    const int recordSize = headerWord(head, 0);
    const int headerSize = headerWord(head, 2);
    const int fileType = uchar(head.at(4));
    const int blockKb = uchar(head.at(5));
    const qint64 records = headerLong(head, 6);
    const int fileBlocks = headerWord(head, 0x0C);
    const int firstBlock = headerWord(head, 0x0E);
    const int lastBlock = headerWord(head, 0x10);
    const int fieldCount = headerWord(head, 0x21);
    const int version = uchar(head.at(0x39));
    if (fileType != pxfFileTypIndexDB && fileType != pxfFileTypNonIndexDB)
        return refuse(QStringLiteral("不是Paradox数据表（文件类型%1）").arg(fileType));
    if (blockKb != 1 && blockKb != 2 && blockKb != 3 && blockKb != 4 && blockKb != 8
        && blockKb != 16 && blockKb != 32)
        return refuse(QStringLiteral("数据块大小%1KB有误").arg(blockKb));
    const int blockSize = blockKb * 1024;
    if (headerSize < kFixedHeader || headerSize % 0x800 != 0 || headerSize > head.size())
        return refuse(QStringLiteral("表头长度%1有误").arg(headerSize));
    if (headerSize + qint64(fileBlocks) * blockSize != size)
        return refuse(
            QStringLiteral("表头记载%1个数据块，与文件长度%2字节不符").arg(fileBlocks).arg(size));
    const int fieldInfo = version >= kFirstExtendedVersion ? kExtendedHeader : kFixedHeader;
    if (fieldCount < 1 || fieldInfo + 2 * fieldCount > headerSize)
        return refuse(QStringLiteral("字段数%1有误").arg(fieldCount));
    int fieldBytes = 0;
    for (int i = 0; i < fieldCount; ++i) {
        const int type = uchar(head.at(fieldInfo + 2 * i));
        const int length = uchar(head.at(fieldInfo + 2 * i + 1));
        if (!fieldFits(type, length))
            return refuse(QStringLiteral("第%1个字段的描述有误").arg(i + 1));
        fieldBytes += length;
    }
    if (recordSize != fieldBytes)
        return refuse(
            QStringLiteral("记录长度%1与各字段长度之和%2不符").arg(recordSize).arg(fieldBytes));
    if (recordSize > blockSize - kBlockHeader
        || records > qint64(fileBlocks) * ((blockSize - kBlockHeader) / recordSize))
        return refuse(QStringLiteral("表头记载%1条记录，数据块容纳不下").arg(records));
    if (records > 0
        && (firstBlock < 1 || firstBlock > fileBlocks || lastBlock < 1 || lastBlock > fileBlocks))
        return refuse(QStringLiteral("首末数据块号%1、%2有误").arg(firstBlock).arg(lastBlock));
    const quint32 mark = headerLong(head, 0x25);
    header.passwordChecksum = version >= kFirstExtendedVersion && mark == kExtendedPasswordMark
        ? headerLong(head, 0x5C)
        : mark;
    header.records = int(records);
    if (header.passwordChecksum == 0)
        header.problem = blockChainProblem(
            file, headerSize, blockSize, fileBlocks, firstBlock, recordSize, records);
    return header;
}

struct ParadoxTable::Private
{
    const PxlibFunctions *px = nullptr; // set with doc
    pxdoc_t *doc = nullptr;
    ExactGbkDecoder gbk;
    QString lastError;
    QByteArray record;
    ParadoxMemoFile memos;
};

ParadoxTable::ParadoxTable()
    : d(new Private)
{ }

ParadoxTable::~ParadoxTable()
{
    close();
    delete d;
}

void ParadoxTable::close()
{
    if (d->doc) {
        d->px->close(d->doc);
        d->px->destroy(d->doc);
        d->doc = nullptr;
    }
    d->memos.close();
    m_fields.clear();
}

bool ParadoxTable::open(const QString &path, const QStringList &passwords)
{
    close();
    m_passwordRefused = false;
    const PxlibFunctions *px = pxlib(&m_error);
    if (!px)
        return false;
    const ParadoxHeader header = inspectParadoxTable(path);
    if (!header.problem.isEmpty()) {
        m_error = header.problem;
        return false;
    }
    // pxlib deciphers with whatever the header holds: a wrong password word sends its walk
    // through the blocks round in circles.
    if (header.passwordChecksum != 0
        && std::none_of(passwords.begin(), passwords.end(), [&header](const QString &password) {
               return !password.isEmpty()
                   && quint32(paradoxPasswordChecksum(password)) == header.passwordChecksum;
           })) {
        m_passwordRefused = true;
        m_error = QStringLiteral("表密码不符");
        return false;
    }
    d->lastError.clear();
    d->px = px;
    d->doc = px->create(noteError, nullptr, nullptr, nullptr, &d->lastError);
    if (d->doc)
        d->doc->warnings = px_false; // what it warns of is checked below
    if (!d->doc || px->openFile(d->doc, QFile::encodeName(path).constData()) < 0) {
        // pxlib's own words are English and name no file; the caller names the file.
        m_error = QStringLiteral("不能作为Paradox表打开");
        if (d->doc)
            px->destroy(d->doc);
        d->doc = nullptr;
        return false;
    }
    // Blocks that do not hold the records the header counts give rows of garbage; pxlib
    // only warns of it.
    qint64 counted = 0;
    const auto *blocks = static_cast<const pxpindex_t *>(d->doc->px_indexdata);
    for (int i = 0; blocks && i < d->doc->px_indexdatalen; ++i)
        counted += blocks[i].numrecords;
    if (px->numRecords(d->doc) != header.records || counted != header.records) {
        m_error
            = QStringLiteral("数据块中有%1条记录，表头记载%2条").arg(counted).arg(header.records);
        close();
        return false;
    }
    const int count = px->numFields(d->doc);
    const pxfield_t *fields = px->fields(d->doc);
    for (int i = 0; i < count; ++i) {
        ParadoxField field;
        field.name = fromGbk(QByteArray(fields[i].px_fname));
        field.type = libraryType(fields[i].px_ftype);
        field.length = fields[i].px_flen;
        m_fields << field;
    }
    d->record.resize(px->recordSize(d->doc));
    // Blobs are read by our own reader: pxlib's gives nothing for a table protected by a
    // password, as the old libraries' tables are.
    if (const QString memoPath = memoFileOf(path); !memoPath.isEmpty())
        d->memos.open(memoPath);
    return true;
}

bool ParadoxTable::isEncrypted() const
{
    return d->doc && d->doc->px_head && d->doc->px_head->px_encryption != 0;
}

int ParadoxTable::recordCount() const
{
    return d->doc ? d->px->numRecords(d->doc) : 0;
}

bool ParadoxTable::record(int row, QVariantList *values, bool *memoCut, QStringList *failures)
{
    values->clear();
    if (failures)
        failures->clear();
    m_memoProblem.clear();
    if (memoCut)
        *memoCut = false;
    if (!d->doc || !d->px->record(d->doc, row, d->record.data()))
        return false;
    const pxfield_t *fields = d->px->fields(d->doc);
    char *data = d->record.data();
    for (int i = 0; i < m_fields.size(); ++i) {
        const int length = fields[i].px_flen;
        QString why;
        *values << fieldValue(fields[i].px_ftype, data, length, memoCut, &why);
        if (failures)
            *failures << why;
        data += length;
    }
    return true;
}

QVariant ParadoxTable::fieldValue(int type, char *data, int length, bool *memoCut, QString *why)
{
    // A blank field is all zero bytes; pxlib gives a blank whole number as -2147483648 and
    // calls it a value.
    if (std::all_of(data, data + length, [](char byte) { return byte == 0; }))
        return {};
    // Shown as the file holds them, before pxlib turns them.
    const QString shown = QString::fromLatin1(QByteArray(data, length).toHex(' '));
    auto unreadable = [why, &shown](const QString &what) {
        *why = QStringLiteral("“%1”不是%2").arg(shown, what);
        return QVariant();
    };
    switch (type) {
    case pxfAlpha:
        if (const std::optional<QVariant> value = alphaValue(data, length, why))
            return *value;
        return unreadable(QStringLiteral("文字"));
    case pxfDate: {
        long days = 0;
        int year = 0, month = 0, day = 0;
        if (d->px->dataLong(d->doc, data, length, &days) > 0)
            d->px->sdnToGregorian(days + kParadoxDayOffset, &year, &month, &day);
        const QDate date(year, month, day);
        return date.isValid() ? QVariant(date) : unreadable(QStringLiteral("日期"));
    }
    case pxfTime: {
        long ms = 0;
        if (d->px->dataLong(d->doc, data, length, &ms) <= 0 || ms < 0 || ms > 86399999)
            return unreadable(QStringLiteral("时刻"));
        return QTime::fromMSecsSinceStartOfDay(int(ms)).toString(QStringLiteral("HH:mm:ss"));
    }
    case pxfShort: {
        short number = 0;
        if (d->px->dataShort(d->doc, data, length, &number) <= 0)
            return unreadable(QStringLiteral("整数"));
        return int(number);
    }
    case pxfLong:
    case pxfAutoInc: {
        long number = 0;
        if (d->px->dataLong(d->doc, data, length, &number) <= 0)
            return unreadable(QStringLiteral("整数"));
        return qlonglong(number);
    }
    case pxfCurrency:
    case pxfNumber: {
        double number = 0;
        if (d->px->dataDouble(d->doc, data, length, &number) <= 0)
            return unreadable(QStringLiteral("数字"));
        return number;
    }
    case pxfLogical: {
        // Paradox writes false and true as 0x80 and 0x81, which pxlib gives as 0 and 1.
        char flag = 0;
        if (d->px->dataByte(d->doc, data, length, &flag) <= 0 || (flag != 0 && flag != 1))
            return unreadable(QStringLiteral("逻辑值"));
        return flag != 0;
    }
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
    case pxfBLOb:
    case pxfGraphic: {
        const QByteArray bytes = blob(data, length, memoCut);
        if (bytes.isNull())
            return {};
        if (type == pxfMemoBLOb || type == pxfFmtMemoBLOb)
            return gbkText(bytes, QStringLiteral("备注"), why);
        return bytes;
    }
    default:
        return {}; // a type the library has no counterpart of
    }
}

std::optional<QVariant> ParadoxTable::alphaValue(char *data, int length, QString *why)
{
    char *chars = nullptr;
    const int got = d->px->dataAlpha(d->doc, data, length, &chars);
    if (got == 0)
        return QVariant(); // the text ends at its first zero byte: there is none
    if (got < 0 || !chars)
        return std::nullopt;
    const QByteArray bytes(chars);
    d->doc->free(d->doc, chars);
    return gbkText(bytes, QString(), why);
}

QVariant ParadoxTable::gbkText(const QByteArray &bytes, const QString &what, QString *why) const
{
    // Text is GBK throughout or refused: other bytes would become other characters.
    if (const std::optional<QString> decoded = d->gbk.decode(bytes))
        return QVariant(*decoded);
    *why = what + notGbkReason(bytes);
    return {};
}

QByteArray ParadoxTable::blob(const char *field, int length, bool *cut)
{
    // The record holds the blob's first length - 10 bytes, then its pointer into the memo
    // file.
    const int leader = length - ParadoxMemoFile::kPointerSize;
    if (leader < 0)
        return {};
    const char *pointer = field + leader;
    const qint64 size = ParadoxMemoFile::pointedLength(pointer);
    if (size <= 0)
        return {};
    if (size <= leader)
        return QByteArray(field, int(size));
    bool whole = true;
    QString problem;
    QByteArray bytes = d->memos.read(pointer, &whole, &problem);
    if (!whole) {
        // Keep as much as can be read: the memo file's part or the record's, the longer.
        if (bytes.size() < leader)
            bytes = QByteArray(field, leader);
        if (cut)
            *cut = true;
        if (m_memoProblem.isEmpty())
            m_memoProblem = problem;
    }
    return bytes;
}

unsigned long paradoxPasswordChecksum(const QString &password)
{
    static QMutex mutex;
    static QHash<QString, unsigned long> known;
    QMutexLocker lock(&mutex);
    if (const auto it = known.constFind(password); it != known.constEnd())
        return it.value();
    const PxlibFunctions *px = pxlib();
    if (!px)
        return 0; // not kept: the library may be there at the next try
    unsigned long checksum = 0;
    QTemporaryDir dir;
    if (dir.isValid()) {
        pxdoc_t *doc = px->create(noteError, nullptr, nullptr, nullptr, nullptr);
        // pxlib owns the field list it is given and frees it with its own allocator.
        auto *field = static_cast<pxfield_t *>(doc->malloc(doc, sizeof(pxfield_t), "field"));
        field->px_fname = px->strdup(doc, "K");
        field->px_ftype = pxfAlpha;
        field->px_flen = 1;
        field->px_fdc = 0;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("probe.db")));
        if (px->createFile(doc, field, 1, path.constData(), pxfFileTypNonIndexDB) == 0) {
            px->setParameter(doc, "password", toGbk(password).constData());
            checksum = doc->px_head->px_encryption;
            px->close(doc);
        }
        px->destroy(doc);
    }
    known.insert(password, checksum);
    return checksum;
}

} // namespace lectora::maintenance
