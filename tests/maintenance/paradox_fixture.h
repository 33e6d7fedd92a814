#pragma once

// Paradox tables written by pxlib's own writer, as an older library kept them: text in
// code page 936, optionally protected by a password, memos in a ".mb" file beside.

#include "platform/gbk.h"

#include <QDate>
#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>

// pxlib declares its functions without C linkage for C++.
extern "C" {
#include <paradox.h>
}

#include <cstring>

namespace lectora::test {

struct PxColumn
{
    const char *name;
    char type; // pxfAlpha, pxfLong ...
    int length;
};

// Lays out a Paradox memo file (.mb) the way the format describes it. pxlib's own memo
// writer cannot be used for fixtures: the index slot it picks in a sub-allocated block
// depends on the table password and may be -1, which gives a pointer to no memo.
//
// Blocks are 4 KB: block 0 is the header; a blob longer than kSmall gets blocks of its
// own (type 2: type, block count (2), length (4), modification (2), then the data); shorter
// ones share a sub-allocated block (type 3: type, block count (2), nine unused bytes, then
// 64 index entries of offset / 16, length / 16 rounded up, modification (2), length % 16,
// then the data on 16-byte boundaries). The 10-byte pointer ending a blob field holds the
// block's offset with the index in its low byte (0xFF for a block of its own), the length
// and the modification number.
class MemoFileBuilder
{
public:
    static constexpr int kBlock = 4096;
    static constexpr int kSmall = 2048;

    MemoFileBuilder()
        : m_bytes(kBlock, '\0')
    { }

    // The pointer to `data`, stored in the file.
    QByteArray add(const QByteArray &data)
    {
        const quint16 mod = ++m_mod;
        quint32 where = 0;
        if (data.size() > kSmall) {
            const int blocks = (9 + int(data.size()) + kBlock - 1) / kBlock;
            where = quint32(m_bytes.size());
            QByteArray block(blocks * kBlock, '\0');
            block[0] = 2;
            put(block, 1, blocks, 2);
            put(block, 3, quint32(data.size()), 4);
            put(block, 7, mod, 2);
            block.replace(9, int(data.size()), data);
            m_bytes += block;
            where |= 0xFF;
        } else {
            const int paragraphs = (int(data.size()) + 15) / 16;
            if (m_sub < 0 || m_entries == 64 || m_free + paragraphs * 16 > kBlock) {
                m_sub = int(m_bytes.size());
                m_bytes += QByteArray(kBlock, '\0');
                m_bytes[m_sub] = 3;
                put(m_bytes, m_sub + 1, 1, 2);
                m_entries = 0;
                m_free = 12 + 64 * 5 + 4; // the first 16-byte boundary after the index
            }
            const int entry = m_sub + 12 + 5 * m_entries;
            m_bytes[entry] = char(m_free / 16);
            m_bytes[entry + 1] = char(paragraphs);
            put(m_bytes, entry + 2, mod, 2);
            m_bytes[entry + 4] = char(data.size() % 16);
            m_bytes.replace(m_sub + m_free, int(data.size()), data);
            m_free += paragraphs * 16;
            where = quint32(m_sub) | quint32(m_entries++);
        }
        QByteArray pointer(10, '\0');
        put(pointer, 0, where, 4);
        put(pointer, 4, quint32(data.size()), 4);
        put(pointer, 8, mod, 2);
        return pointer;
    }

    bool save(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(m_bytes) == m_bytes.size();
    }

private:
    static void put(QByteArray &bytes, int at, quint32 value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = char(value >> (8 * i));
    }

    QByteArray m_bytes;
    int m_sub = -1;
    int m_entries = 0;
    int m_free = 0;
    quint16 m_mod = 0;
};

// Writes `rows` (values by column; a null QVariant is a blank) to the table `path`.
inline bool writeParadoxTable(const QString &path, const QList<PxColumn> &columns,
    const QList<QVariantList> &rows, const QByteArray &password = {})
{
    PX_boot();
    pxdoc_t *doc = PX_new();
    auto *fields
        = static_cast<pxfield_t *>(doc->malloc(doc, sizeof(pxfield_t) * columns.size(), "fields"));
    bool hasMemo = false;
    for (int i = 0; i < columns.size(); ++i) {
        fields[i].px_fname = PX_strdup(doc, columns.at(i).name);
        fields[i].px_ftype = columns.at(i).type;
        fields[i].px_flen = columns.at(i).length;
        fields[i].px_fdc = 0;
        hasMemo = hasMemo || columns.at(i).type == pxfMemoBLOb || columns.at(i).type == pxfBLOb;
    }
    if (PX_create_file(doc, fields, int(columns.size()), QFile::encodeName(path).constData(),
            pxfFileTypNonIndexDB)
        < 0) {
        PX_delete(doc);
        return false;
    }
    PX_set_value(doc, "codepage", 936);
    if (!password.isEmpty())
        PX_set_parameter(doc, "password", password.constData());
    QList<QByteArray> keep; // the bytes the values point into
    for (const QVariantList &row : rows) {
        QList<pxval_t *> values;
        for (int i = 0; i < columns.size(); ++i) {
            pxval_t *value = nullptr;
            MAKE_PXVAL(doc, value);
            const QVariant v = row.value(i);
            const bool blob = columns.at(i).type == pxfMemoBLOb || columns.at(i).type == pxfBLOb;
            value->isnull = v.isNull() || blob ? 1 : 0; // blobs are filled in below
            value->type = columns.at(i).type;
            switch (columns.at(i).type) {
            case pxfAlpha:
                keep << toGbk(v.toString());
                value->value.str.val = keep.last().data();
                value->value.str.len = int(keep.last().size());
                break;
            case pxfDate: {
                const QDate d = v.toDate();
                value->value.lval
                    = d.isValid() ? PX_GregorianToSdn(d.year(), d.month(), d.day()) - 1721425 : 0;
                break;
            }
            case pxfCurrency:
            case pxfNumber:
                value->value.dval = v.toDouble();
                break;
            default:
                value->value.lval = v.toLongLong();
                break;
            }
            values << value;
        }
        const bool ok = PX_insert_record(doc, values.data()) >= 0;
        for (pxval_t *value : values)
            doc->free(doc, value);
        if (!ok)
            return false;
    }
    if (hasMemo) {
        // Each blob field: its first length - 10 bytes, then the pointer into the memo file.
        MemoFileBuilder memos;
        QByteArray record(PX_get_recordsize(doc), '\0');
        for (int row = 0; row < rows.size(); ++row) {
            if (!PX_get_record(doc, row, record.data()))
                return false;
            int at = 0;
            for (int i = 0; i < columns.size(); ++i) {
                const int length = columns.at(i).length;
                const QVariant v = rows.at(row).value(i);
                if ((columns.at(i).type == pxfMemoBLOb || columns.at(i).type == pxfBLOb)
                    && !v.isNull()) {
                    const QByteArray bytes = v.typeId() == QMetaType::QByteArray
                        ? v.toByteArray()
                        : toGbk(v.toString());
                    QByteArray field = bytes.left(length - 10);
                    field.resize(length - 10, '\0');
                    field += memos.add(bytes);
                    record.replace(at, length, field);
                }
                at += length;
            }
            if (PX_put_recordn(doc, record.data(), row) < 0)
                return false;
        }
        QString memoPath = path;
        memoPath.chop(3);
        if (!memos.save(memoPath + QStringLiteral(".mb")))
            return false;
    }
    PX_close(doc);
    PX_delete(doc);
    return true;
}

} // namespace lectora::test
