/*
 * Builds a whole zip archive in memory. Each entry is deflated raw and written as a local header,
 * its name and its packed bytes. Meanwhile a matching central-directory record, which points back
 * at that header's offset, is gathered aside. After the last entry, the directory and its end
 * record are appended. All entries share one DOS time stamp, and an entry that fails to deflate
 * makes the whole result empty.
 */
#include "platform/zip_archive.h"

#include <QtEndian>

#include <zlib.h>

namespace lectora {

namespace {

void putZip16(QByteArray &out, quint32 value)
{
    const quint16 le = qToLittleEndian(quint16(value));
    out.append(reinterpret_cast<const char *>(&le), 2);
}

void putZip32(QByteArray &out, quint32 value)
{
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), 4);
}

// The raw deflate stream of `bytes` (no zlib header, as the format wants it).
bool deflateZipEntry(const QByteArray &bytes, QByteArray &out)
{
    z_stream z {};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // deflateBound gives room for the whole stream, so one Z_FINISH call must end it. Anything
    // short of Z_STREAM_END counts as failure.
    out.resize(qsizetype(deflateBound(&z, uLong(bytes.size()))));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const bool ok = deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return ok;
}

} // namespace

QByteArray zipArchive(const QList<ZipEntry> &entries, const QDateTime &stamp)
{
    const QDate date = stamp.date();
    const QTime time = stamp.time();
    // DOS time keeps seconds halved, so 14:30:59 packs as 14<<11 | 30<<5 | 29 = 29661.
    const quint32 dosTime = quint32(time.hour() << 11 | time.minute() << 5 | time.second() / 2);
    // Years before 1980 clamp to 0, the first year DOS dates can hold.
    const quint32 dosDate
        = quint32(std::max(date.year() - 1980, 0) << 9 | date.month() << 5 | date.day());
    // General-purpose flag bit 11 marks names as UTF-8, matching toUtf8 below.
    constexpr quint32 kUtf8Names = 0x0800;
    QByteArray archive;
    QByteArray directory;
    for (const ZipEntry &entry : entries) {
        QByteArray packed;
        if (!deflateZipEntry(entry.bytes, packed))
            return {};
        const QByteArray name = entry.name.toUtf8();
        const quint32 crc = quint32(crc32(
            0, reinterpret_cast<const Bytef *>(entry.bytes.constData()), uInt(entry.bytes.size())));
        const quint32 offset = quint32(archive.size());
        // These fields come in the same order in both the local header and the directory record.
        auto common = [&](QByteArray &out) {
            putZip16(out, 20); // version needed: deflate
            putZip16(out, kUtf8Names);
            putZip16(out, 8); // deflated
            putZip16(out, dosTime);
            putZip16(out, dosDate);
            putZip32(out, crc);
            putZip32(out, quint32(packed.size()));
            putZip32(out, quint32(entry.bytes.size()));
            putZip16(out, quint32(name.size()));
            putZip16(out, 0); // no extra field
        };
        putZip32(archive, 0x04034b50);
        common(archive);
        archive += name;
        archive += packed;

        putZip32(directory, 0x02014b50);
        putZip16(directory, 0x0300 | 20); // made on Unix
        common(directory);
        putZip16(directory, 0); // no comment
        putZip16(directory, 0); // disk 0
        putZip16(directory, 0); // internal attributes
        // External attributes carry the Unix mode in their upper 16 bits.
        putZip32(directory, 0100644u << 16); // a plain file
        putZip32(directory, offset);
        directory += name;
    }
    const quint32 directoryOffset = quint32(archive.size());
    archive += directory;
    // End of central directory record: disk numbers 0, then the entry count on this disk and in
    // total.
    putZip32(archive, 0x06054b50);
    putZip16(archive, 0);
    putZip16(archive, 0);
    putZip16(archive, quint32(entries.size()));
    putZip16(archive, quint32(entries.size()));
    putZip32(archive, quint32(directory.size()));
    putZip32(archive, directoryOffset);
    putZip16(archive, 0);
    return archive;
}

} // namespace lectora
