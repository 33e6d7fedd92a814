#include "shell/printed_code.h"

#include "platform/ini_file.h"

#include <QFile>

#include <algorithm>
#include <mutex>
#include <optional>

#include <sys/stat.h>

namespace lectora {

namespace {

bool isAllDigits(const QString &text)
{
    return !text.isEmpty()
        && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString withCheckDigit(const QString &digits)
{
    return digits + QChar(u'0' + gs1CheckDigit(digits));
}

// A code drawn after leading zeros were put before it: the zeros beyond `length` dropped
// again; empty when something other than a zero stands there.
QString withoutPadding(const QString &body, int length)
{
    if (body.size() <= length)
        return body;
    const qsizetype extra = body.size() - length;
    for (qsizetype i = 0; i < extra; ++i)
        if (body.at(i) != u'0')
            return {};
    return body.mid(extra);
}

} // namespace

int gs1CheckDigit(const QString &digits)
{
    if (!isAllDigits(digits))
        return -1;
    int sum = 0;
    int weight = 3;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += weight * (digits.at(i).unicode() - u'0');
        weight = 4 - weight;
    }
    return (10 - sum % 10) % 10;
}

QString interleavedDigits(const QString &digits)
{
    return digits.size() % 2 != 0 ? QLatin1Char('0') + digits : digits;
}

QString itf14Digits(const QString &digits)
{
    QString drawn = digits;
    if (drawn.size() == 12 && isAllDigits(drawn))
        drawn = withCheckDigit(drawn);
    if (drawn.size() == 13)
        drawn.prepend(QLatin1Char('0'));
    return drawn;
}

QString eanDigits(const QString &digits)
{
    if ((digits.size() == 12 || digits.size() == 7) && isAllDigits(digits))
        return withCheckDigit(digits);
    return digits;
}

QString zeroPadded(const QString &code, int minimum)
{
    if (code.size() >= minimum)
        return code;
    return QString(minimum - code.size(), QLatin1Char('0')) + code;
}

namespace {

// What tells one state of a file from another without reading it: every write of the
// settings replaces the file whole (a new file under the old name), so a change from this
// program or another one shows in these.
struct FileStamp
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};

    bool operator==(const FileStamp &o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size
            && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileStamp stampOf(const QString &fileName)
{
    FileStamp stamp;
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(fileName).constData(), &info) == 0) {
        stamp.exists = true;
        stamp.device = info.st_dev;
        stamp.inode = info.st_ino;
        stamp.size = info.st_size;
        stamp.modified = info.st_mtim;
    }
    return stamp;
}

} // namespace

LabelForm libraryLabelForm(const QString &settingsFile)
{
    // Asked at the counters for a scan longer than a code: the file, which grows as
    // windows keep their layouts in it, is read and decoded again only once it has
    // changed.
    struct Known
    {
        QString file;
        FileStamp stamp;
        LabelForm form = LabelForm::AsItself;
    };
    static std::mutex guard;
    static std::optional<Known> known;
    const FileStamp stamp = stampOf(settingsFile);
    const std::lock_guard lock(guard);
    if (known && known->file == settingsFile && known->stamp == stamp)
        return known->form;
    const IniFile ini(settingsFile);
    const LabelForm form
        = labelFormOf(ini.readInteger(kLabelKindSection, kLabelKindKey, kDefaultLabelKind),
            ini.readInteger(kLabelKindSection, kLabelLengthKey, kDefaultLabelLength));
    // Stamped before it was read: a write meanwhile is read again at the next scan.
    known = Known { settingsFile, stamp, form };
    return form;
}

QString codeOfPrintedForm(const QString &scanned, int length, LabelForm form)
{
    if (!isAllDigits(scanned) || length <= 0 || scanned.size() <= length)
        return {};
    // The body read off the scan is taken only where drawing it again gives back exactly
    // what was scanned. The label maker makes a code up to an EAN's or ITF-14's least
    // length with zeros, which are dropped again; Interleaved 2 of 5 draws the code as it
    // is, so its body is a whole code.
    QString body;
    switch (form) {
    case LabelForm::AsItself:
        return {};
    case LabelForm::Interleaved:
        if (scanned.size() != length + 1 || interleavedDigits(scanned.mid(1)) != scanned)
            return {};
        body = scanned.mid(1);
        break;
    case LabelForm::Itf14:
        if (scanned.size() != 14 || itf14Digits(scanned.mid(1, 12)) != scanned)
            return {};
        body = scanned.mid(1, 12);
        break;
    case LabelForm::Ean:
        if ((scanned.size() != 13 && scanned.size() != 8)
            || eanDigits(scanned.left(scanned.size() - 1)) != scanned)
            return {};
        body = scanned.left(scanned.size() - 1);
        break;
    }
    const QString code = withoutPadding(body, length);
    return code.isEmpty() ? QString() : zeroPadded(code, length);
}

} // namespace lectora
