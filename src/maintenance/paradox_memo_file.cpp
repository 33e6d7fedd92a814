/*
 * Reads blobs out of a Paradox memo file opened read-only, given the pointer a table row holds.
 * The pointer's first four bytes locate the blob and the next four give its length. A blob sits
 * either alone in a block of type 2, after a 9-byte header, or in a sub-allocated block of type 3
 * found through a 5-byte index entry. read() reports an incomplete blob through `whole` and
 * `problem`.
 */
#include "maintenance/paradox_memo_file.h"

namespace lectora::maintenance {

namespace {

constexpr qint64 kBlockSize = 4096;
constexpr char kSingleBlock = 2;
constexpr char kSubAllocatedBlock = 3;
constexpr int kSingleHeader = 9; // type, block count (2), length (4), modification (2)
constexpr int kSubAllocatedHeader = 12; // type, block count (2), unused
constexpr int kIndexEntry = 5; // offset / 16, length / 16, modification (2), length % 16
constexpr quint32 kWholeBlockIndex = 0xFF;

quint32 le32(const char *bytes)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes);
    // Little-endian: bytes 01 20 00 00 give 0x2001.
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

} // namespace

bool ParadoxMemoFile::open(const QString &path)
{
    m_file.close();
    m_file.setFileName(path);
    return m_file.open(QIODevice::ReadOnly);
}

qint64 ParadoxMemoFile::pointedLength(const char *pointer)
{
    return le32(pointer + 4);
}

// Clamps to the file: with a 10000-byte file, offset 9000 and count 2000 read 1000 bytes. A
// negative or past-end offset, or a count of 0 or less, gives empty.
QByteArray ParadoxMemoFile::readAt(qint64 offset, qint64 count)
{
    const qint64 size = m_file.size();
    if (offset < 0 || count <= 0 || offset >= size)
        return {};
    count = qMin(count, size - offset);
    if (!m_file.seek(offset))
        return {};
    return m_file.read(count);
}

QByteArray ParadoxMemoFile::read(const char *pointer, bool *whole, QString *problem)
{
    // For example, 0x2001 splits below into index 1 and block offset 0x2000 (8192).
    const quint32 where = le32(pointer);
    const qint64 length = pointedLength(pointer);
    *whole = true;
    // An empty blob is whole and needs no memo file.
    if (length == 0)
        return {};
    auto fail = [&](const QString &why) {
        *whole = false;
        if (problem)
            *problem = why;
    };
    if (!m_file.isOpen()) {
        fail(QStringLiteral("备注文件不存在"));
        return {};
    }
    const quint32 index = where & 0xFF;
    const qint64 block = where & ~quint32(0xFF);
    // Block 0 is the file's header: no blob lives there.
    if (block < kBlockSize || block % kBlockSize != 0 || block >= m_file.size()) {
        fail(QStringLiteral("备注指针超出备注文件"));
        return {};
    }
    const QByteArray type = readAt(block, 1);
    QByteArray data;
    if (index == kWholeBlockIndex) {
        if (type.isEmpty() || type.at(0) != kSingleBlock) {
            fail(QStringLiteral("备注指针所指的块不是备注块"));
            return {};
        }
        data = readAt(block + kSingleHeader, length);
    } else {
        // Entry i lies 12 + 5·i bytes into the block, so index 1 in block 8192 is read at 8209.
        if (type.isEmpty() || type.at(0) != kSubAllocatedBlock
            || kSubAllocatedHeader + qint64(index + 1) * kIndexEntry > kBlockSize) {
            fail(QStringLiteral("备注指针所指的块不是备注块"));
            return {};
        }
        const QByteArray entry
            = readAt(block + kSubAllocatedHeader + index * kIndexEntry, kIndexEntry);
        if (entry.size() < kIndexEntry || uchar(entry.at(0)) == 0) {
            fail(QStringLiteral("备注索引缺失"));
            return {};
        }
        // A small blob never leaves its block.
        const qint64 start = qint64(uchar(entry.at(0))) * 16;
        data = readAt(block + start, qMin(length, kBlockSize - start));
    }
    // A short read is flagged, but the bytes read are still returned.
    if (data.size() < length)
        fail(QStringLiteral("备注文件不完整"));
    return data;
}

} // namespace lectora::maintenance
