#include "maintenance/paradox_table.h"

#include "maintenance/paradox_memo_file.h"
#include "platform/gbk.h"

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QTemporaryDir>
#include <QTime>

// pxlib declares its functions without C linkage for C++.
extern "C" {
#include <paradox.h>
}

#include <cstdlib>
#include <cstring>

namespace lectora::maintenance {

namespace {

// Days between the Julian day numbers pxlib counts from and Paradox's day 1 (1.1.0001).
constexpr long kParadoxDayOffset = 1721425;

void bootPxlib()
{
    static const bool booted = [] {
        PX_boot();
        return true;
    }();
    Q_UNUSED(booted);
}

// pxlib reports errors through a handler; the last one becomes the error text.
void noteError(pxdoc_t *, int, const char *message, void *data)
{
    if (data)
        *static_cast<QString *>(data) = QString::fromLocal8Bit(message);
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

struct ParadoxTable::Private
{
    pxdoc_t *doc = nullptr;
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
        PX_close(d->doc);
        PX_delete(d->doc);
        d->doc = nullptr;
    }
    d->memos.close();
    m_fields.clear();
}

bool ParadoxTable::open(const QString &path)
{
    close();
    bootPxlib();
    d->lastError.clear();
    d->doc = PX_new3(noteError, nullptr, nullptr, nullptr, &d->lastError);
    if (!d->doc || PX_open_file(d->doc, QFile::encodeName(path).constData()) < 0) {
        m_error = d->lastError.isEmpty() ? QStringLiteral("not a Paradox table") : d->lastError;
        if (d->doc)
            PX_delete(d->doc);
        d->doc = nullptr;
        return false;
    }
    const int count = PX_get_num_fields(d->doc);
    const pxfield_t *fields = PX_get_fields(d->doc);
    for (int i = 0; i < count; ++i) {
        ParadoxField field;
        field.name = fromGbk(QByteArray(fields[i].px_fname));
        field.type = libraryType(fields[i].px_ftype);
        field.length = fields[i].px_flen;
        m_fields << field;
    }
    d->record.resize(PX_get_recordsize(d->doc));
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

bool ParadoxTable::passwordMatches(const QString &password) const
{
    if (!isEncrypted())
        return true;
    // The header keeps 32 bits; pxlib may widen them with the sign when it reads them.
    return !password.isEmpty()
        && quint32(paradoxPasswordChecksum(password)) == quint32(d->doc->px_head->px_encryption);
}

int ParadoxTable::recordCount() const
{
    return d->doc ? PX_get_num_records(d->doc) : 0;
}

bool ParadoxTable::record(int row, QVariantList *values, bool *memoCut)
{
    values->clear();
    m_memoProblem.clear();
    if (memoCut)
        *memoCut = false;
    if (!d->doc || !PX_get_record(d->doc, row, d->record.data()))
        return false;
    const pxfield_t *fields = PX_get_fields(d->doc);
    char *data = d->record.data();
    for (int i = 0; i < m_fields.size(); ++i) {
        const int length = fields[i].px_flen;
        QVariant value;
        switch (fields[i].px_ftype) {
        case pxfAlpha: {
            char *text = nullptr;
            if (PX_get_data_alpha(d->doc, data, length, &text) > 0 && text) {
                value = fromGbk(QByteArray(text));
                d->doc->free(d->doc, text);
            }
            break;
        }
        case pxfDate: {
            long days = 0;
            if (PX_get_data_long(d->doc, data, length, &days) > 0) {
                int year = 0, month = 0, day = 0;
                PX_SdnToGregorian(days + kParadoxDayOffset, &year, &month, &day);
                value = QDate(year, month, day);
            }
            break;
        }
        case pxfTime: {
            long ms = 0;
            if (PX_get_data_long(d->doc, data, length, &ms) > 0)
                value
                    = QTime::fromMSecsSinceStartOfDay(int(ms)).toString(QStringLiteral("HH:mm:ss"));
            break;
        }
        case pxfShort: {
            short number = 0;
            if (PX_get_data_short(d->doc, data, length, &number) > 0)
                value = int(number);
            break;
        }
        case pxfLong:
        case pxfAutoInc: {
            long number = 0;
            if (PX_get_data_long(d->doc, data, length, &number) > 0)
                value = qlonglong(number);
            break;
        }
        case pxfCurrency:
        case pxfNumber: {
            double number = 0;
            if (PX_get_data_double(d->doc, data, length, &number) > 0)
                value = number;
            break;
        }
        case pxfLogical: {
            char flag = 0;
            if (PX_get_data_byte(d->doc, data, length, &flag) > 0)
                value = flag != 0;
            break;
        }
        case pxfMemoBLOb:
        case pxfFmtMemoBLOb:
        case pxfBLOb:
        case pxfGraphic: {
            const QByteArray bytes = blob(data, length, memoCut);
            if (!bytes.isNull())
                value = fields[i].px_ftype == pxfMemoBLOb || fields[i].px_ftype == pxfFmtMemoBLOb
                    ? QVariant(fromGbk(bytes))
                    : QVariant(bytes);
            break;
        }
        default:
            break; // a type the library has no counterpart of
        }
        *values << value;
        data += length;
    }
    return true;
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
    bootPxlib();
    unsigned long checksum = 0;
    QTemporaryDir dir;
    if (dir.isValid()) {
        pxdoc_t *doc = PX_new3(noteError, nullptr, nullptr, nullptr, nullptr);
        // pxlib owns the field list it is given and frees it with its own allocator.
        auto *field = static_cast<pxfield_t *>(doc->malloc(doc, sizeof(pxfield_t), "field"));
        field->px_fname = PX_strdup(doc, "K");
        field->px_ftype = pxfAlpha;
        field->px_flen = 1;
        field->px_fdc = 0;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("probe.db")));
        if (PX_create_file(doc, field, 1, path.constData(), pxfFileTypNonIndexDB) == 0) {
            PX_set_parameter(doc, "password", toGbk(password).constData());
            checksum = doc->px_head->px_encryption;
            PX_close(doc);
        }
        PX_delete(doc);
    }
    known.insert(password, checksum);
    return checksum;
}

} // namespace lectora::maintenance
