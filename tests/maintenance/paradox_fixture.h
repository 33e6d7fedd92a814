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
        hasMemo = hasMemo || columns.at(i).type == pxfMemoBLOb;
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
    if (hasMemo) {
        QString memo = path;
        memo.chop(3);
        PX_set_blob_file(doc, QFile::encodeName(memo + QStringLiteral(".mb")).constData());
    }
    QList<QByteArray> keep; // the bytes the values point into
    for (const QVariantList &row : rows) {
        QList<pxval_t *> values;
        for (int i = 0; i < columns.size(); ++i) {
            pxval_t *value = nullptr;
            MAKE_PXVAL(doc, value);
            const QVariant v = row.value(i);
            value->isnull = v.isNull() ? 1 : 0;
            value->type = columns.at(i).type;
            switch (columns.at(i).type) {
            case pxfAlpha:
            case pxfMemoBLOb:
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
    PX_close(doc);
    PX_delete(doc);
    return true;
}

} // namespace lectora::test
