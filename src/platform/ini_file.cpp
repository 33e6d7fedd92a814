#include "platform/ini_file.h"

#include "platform/file_failure.h"
#include "platform/gbk.h"
#include "platform/operator_error.h"
#include "platform/safe_file.h"
#include "platform/text_encoding.h"

#include <QDebug>
#include <QDir>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>

namespace lectora {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// The file as lines, with what is needed to write it back as it was.
struct IniText
{
    QStringList lines;
    // The bytes each line was read from, while the program has not changed it: a line
    // the program does not change is written back as it stood, whatever its encoding.
    QList<std::optional<QByteArray>> bytes;
    // Whether each line reads as text.
    QList<bool> readable;
    QString eol = QStringLiteral("\n");
    bool bom = false;
    // False when the file exists but could not be read: writing it back would wipe it.
    bool complete = true;
    // The system's error number of the read that failed.
    int readError = 0;
    // The lines (0-based, as read) that are neither UTF-8 nor GBK text, or that hold
    // binary data: a value on one is not read, and the line keeps its bytes.
    QList<qsizetype> unreadable;
    // The first of them that holds a NUL byte, which no text has; -1 when none does.
    qsizetype binary = -1;
    // The file was read as GBK: lines written anew are GBK too.
    bool gbk = false;

    void setLine(qsizetype i, const QString &line)
    {
        lines[i] = line;
        bytes[i].reset();
        readable[i] = true;
    }
    void insertLine(qsizetype i, const QString &line)
    {
        lines.insert(i, line);
        bytes.insert(i, std::nullopt);
        readable.insert(i, true);
    }
    void appendLine(const QString &line) { insertLine(lines.size(), line); }
    void removeLines(qsizetype from, qsizetype count)
    {
        lines.remove(from, count);
        bytes.remove(from, count);
        readable.remove(from, count);
    }
};

void warnUnreadable(const QString &fileName, qsizetype line, const QString &what)
{
    qWarning().noquote() << QStringLiteral("设置文件 %1 第 %2 行既不是 UTF-8 也不是 GBK 文字，%3")
                                .arg(QDir::toNativeSeparators(fileName))
                                .arg(line)
                                .arg(what);
}

// Told once a run for each such line, not on every value read from the file.
void warnTwoWays(
    const QString &fileName, qsizetype line, const QByteArray &bytes, const QString &gbk)
{
    static QMutex mutex;
    static QSet<QString> told;
    const QString key = fileName + QLatin1Char('\n') + QString::number(line) + QLatin1Char('\n')
        + QString::fromLatin1(bytes.toHex());
    {
        const QMutexLocker lock(&mutex);
        if (told.contains(key))
            return;
        told.insert(key);
    }
    qWarning().noquote() << QStringLiteral(
        "设置文件 %1 第 %2 行既可读作 GBK 也可读作 UTF-8，已按 GBK 读作“%3”")
                                .arg(QDir::toNativeSeparators(fileName))
                                .arg(line)
                                .arg(gbk);
}

// The lines of a settings file that tell its encoding: those that read at all, as GBK or
// UTF-8 (an ASCII line tells nothing either way, and the file is read on every value).
void addTextLines(TextEncodingProbe &probe, const QList<QByteArray> &lines)
{
    for (const QByteArray &line : lines) {
        if (!isAscii(line) && !line.contains('\0')
            && (readsAsGbkText(line, true) || line.isValidUtf8())) {
            probe.add(line);
            probe.add("\n");
        }
    }
}

// A line of a file of both that shows it was written in UTF-8: it reads as UTF-8 text and
// holds a character of three bytes or more, or only UTF-8 reads it.
bool writtenAsUtf8(const QByteArray &line)
{
    TextEncodingProbe probe;
    probe.add(line);
    const TextEvidence evidence = probe.evidence();
    const TextEncoding encoding = decideTextEncoding(evidence);
    return encoding == TextEncoding::Utf8
        || (encoding == TextEncoding::Ambiguous && evidence.utf8Shows);
}

IniText load(const QString &fileName)
{
    IniText text;
    QByteArray bytes;
    if (const int error = readFileContents(fileName, &bytes); error != 0) {
        text.complete = error == ENOENT;
        text.readError = text.complete ? 0 : error;
        return text;
    }
    if (bytes.startsWith(kUtf8Bom)) {
        text.bom = true;
        bytes.remove(0, kUtf8Bom.size());
    }
    if (bytes.isEmpty())
        return text;
    QList<QByteArray> lines = bytes.split('\n');
    if (bytes.endsWith('\n'))
        lines.removeLast();
    if (lines.first().endsWith('\r'))
        text.eol = QStringLiteral("\r\n");
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    // The file is decided as every reader of outside text decides one, on its lines that
    // read at all: a line that is neither GBK nor UTF-8 keeps its bytes and tells nothing.
    // Where both readings are text, and nobody is there to say which, the settings are
    // read as GBK, as the program's own files are written, with a warning.
    TextEncodingProbe probe;
    addTextLines(probe, lines);
    const TextEncoding encoding = text.bom ? TextEncoding::Utf8 : probe.encoding();
    ExactGbkDecoder gbk;
    QList<std::optional<QString>> asGbk;
    asGbk.reserve(lines.size());
    for (const QByteArray &line : std::as_const(lines))
        asGbk << (isAscii(line) ? std::optional<QString>(QString::fromLatin1(line))
                : readsAsGbkText(line, probe.holdsChinese()) ? gbk.decode(line)
                                                             : std::nullopt);
    // A file of both, GBK lines and UTF-8 ones whose GBK reading is no text (a UTF-8 file
    // with a value typed in a GBK editor): each line is read as its own bytes tell.
    bool mixed = false;
    for (qsizetype i = 0; i < lines.size(); ++i)
        mixed = mixed || (!asGbk.at(i) && lines.at(i).isValidUtf8());
    const bool utf8File = encoding == TextEncoding::Utf8;
    text.gbk = encoding != TextEncoding::Ascii && !utf8File;
    text.lines.reserve(lines.size());
    text.bytes.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        std::optional<QString> decoded;
        if (isAscii(line)) {
            decoded = asGbk.at(i);
        } else if (utf8File) {
            // A line edited in a GBK editor stands among UTF-8 ones.
            decoded = line.isValidUtf8() ? std::optional<QString>(QString::fromUtf8(line))
                                         : asGbk.at(i);
        } else if (asGbk.at(i) && !(mixed && writtenAsUtf8(line))) {
            decoded = asGbk.at(i);
            if (encoding == TextEncoding::Ambiguous && line.isValidUtf8())
                warnTwoWays(fileName, i + 1, line, *decoded);
        } else if (line.isValidUtf8()) {
            // A line another program wrote in UTF-8, whose GBK reading is no text.
            decoded = QString::fromUtf8(line);
        }
        if (line.contains('\0')) {
            decoded.reset();
            if (text.binary < 0)
                text.binary = i;
        }
        text.readable << decoded.has_value();
        if (!decoded) {
            text.unreadable << i;
            decoded = fromGbk(line); // for finding the other lines' sections only
        }
        text.lines << *decoded;
        text.bytes << line;
    }
    return text;
}

// What is wrong with the first line that is not text, "第 3 行…".
QString lineReason(const IniText &text)
{
    if (text.binary >= 0 && text.binary <= text.unreadable.first())
        return QStringLiteral("第 %1 行含有二进制数据，不是设置文字").arg(text.binary + 1);
    return QStringLiteral("第 %1 行既不是 GBK 也不是 UTF-8 文字").arg(text.unreadable.first() + 1);
}

QString shownName(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

[[noreturn]] void notSaved(const QString &fileName, const QString &reason)
{
    throw OperatorError(QStringLiteral("设置没有保存：设置文件“%1”写不进去，%2。原有的设置不变。")
                            .arg(shownName(fileName), reason));
}

void save(const QString &fileName, const IniText &text)
{
    if (text.readError == EISDIR)
        notSaved(fileName, fileFailureReason(EISDIR, true));
    if (!text.complete)
        notSaved(fileName,
            QStringLiteral("它原有的内容读不出来（%1），改写会丢掉其中的设置")
                .arg(fileFailureReason(text.readError, false)));
    // A file keeps the encoding it was read in: GBK as older installations write it, or
    // UTF-8. A line left as it was keeps its very bytes, one that is no text among them: it
    // is not needed to change another.
    QByteArray bytes;
    QList<QByteArray> lines;
    for (qsizetype i = 0; i < text.lines.size(); ++i) {
        const std::optional<QByteArray> &kept = text.bytes.at(i);
        const QByteArray line = kept ? *kept
            : text.gbk               ? toGbk(text.lines.at(i))
                                     : text.lines.at(i).toUtf8();
        if (text.readable.at(i))
            lines << line;
        bytes += line + text.eol.toLatin1();
    }
    // UTF-8 whose lines read as GBK text too (é and ü, and much Chinese) would be read as
    // GBK: the mark says the file is UTF-8 wherever its lines alone would not.
    TextEncodingProbe probe;
    addTextLines(probe, lines);
    const TextEncoding alone = probe.encoding();
    const bool twoWays = !text.gbk && alone != TextEncoding::Utf8 && alone != TextEncoding::Ascii;
    const bool bom = text.bom || twoWays;
    if (const int error
        = replaceFileContentsOrError(fileName, (bom ? kUtf8Bom : QByteArray()) + bytes))
        notSaved(fileName, fileFailureReason(error, true));
}

bool sectionHeader(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
    if (close < 1)
        return false;
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool keyLine(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    if (key->isEmpty())
        return false;
    if (value) {
        QString v = t.mid(eq + 1).trimmed();
        // A value enclosed in quotes is read without them, as the system profile reader does.
        if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\''))
            && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return true;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Lines [begin, end) of the first section called `section`; begin is the header's index.
// Returns false when there is no such section.
bool findSection(const IniText &text, const QString &section, qsizetype *begin, qsizetype *end)
{
    QString name;
    qsizetype i = 0;
    for (; i < text.lines.size(); ++i) {
        if (sectionHeader(text.lines.at(i), &name) && sameName(name, section))
            break;
    }
    if (i == text.lines.size())
        return false;
    *begin = i;
    for (++i; i < text.lines.size(); ++i) {
        if (sectionHeader(text.lines.at(i), &name))
            break;
    }
    *end = i;
    return true;
}

// Index of the first line of `key` in the section [begin, end), or -1.
qsizetype findKey(const IniText &text, qsizetype begin, qsizetype end, const QString &key,
    QString *value = nullptr, QString *writtenKey = nullptr)
{
    QString k;
    for (qsizetype i = begin + 1; i < end; ++i) {
        if (keyLine(text.lines.at(i), &k, value) && sameName(k, key)) {
            if (writtenKey)
                *writtenKey = k;
            return i;
        }
    }
    return -1;
}

bool lookup(const QString &fileName, const QString &section, const QString &key, QString *value)
{
    const IniText text = load(fileName);
    qsizetype begin = 0;
    qsizetype end = 0;
    if (!findSection(text, section, &begin, &end))
        return false;
    const qsizetype at = findKey(text, begin, end, key, value);
    if (at < 0)
        return false;
    if (text.unreadable.contains(at)) {
        // Read as the caller's default rather than as characters the line never held.
        warnUnreadable(fileName, at + 1, QStringLiteral("其值未读。"));
        return false;
    }
    return true;
}

// A line break in a name or value would split the line and could start a section of
// its own, so it is written as a blank.
QString oneLine(QString s)
{
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

bool parseInteger(const QString &value, int *result)
{
    const QString t = value.trimmed();
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    *result = int(v);
    return true;
}

} // namespace

IniFile::IniFile(const QString &fileName)
    : m_fileName(fileName)
{ }

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    QString value;
    return lookup(m_fileName, section, key, &value) ? value : def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    QString value;
    int result = 0;
    if (lookup(m_fileName, section, key, &value) && parseInteger(value, &result))
        return result;
    return def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

namespace {

// Sets `key` of `section` in the lines read, adding the section or the key where there is
// none; nothing reaches the disk until the text is saved.
void setValue(IniText &text, const QString &section, const QString &key, const QString &value)
{
    const QString sectionName = oneLine(section).trimmed();
    const QString keyName = oneLine(key).trimmed();
    const QString v = oneLine(value);
    qsizetype begin = 0;
    qsizetype end = 0;
    if (findSection(text, sectionName, &begin, &end)) {
        QString written;
        const qsizetype at = findKey(text, begin, end, keyName, nullptr, &written);
        if (at >= 0) {
            text.setLine(at, written + QLatin1Char('=') + v);
        } else {
            // After the section's last non-blank line, so a blank line before the next
            // section stays where it is.
            qsizetype insertAt = end;
            while (insertAt > begin + 1 && text.lines.at(insertAt - 1).trimmed().isEmpty())
                --insertAt;
            text.insertLine(insertAt, keyName + QLatin1Char('=') + v);
        }
    } else {
        if (!text.lines.isEmpty() && !text.lines.last().trimmed().isEmpty())
            text.appendLine(QString());
        text.appendLine(QLatin1Char('[') + sectionName + QLatin1Char(']'));
        text.appendLine(keyName + QLatin1Char('=') + v);
    }
}

} // namespace

IniChanges &IniChanges::setString(const QString &section, const QString &key, const QString &value)
{
    m_changes << Change { section, key, value };
    return *this;
}

IniChanges &IniChanges::setInteger(const QString &section, const QString &key, int value)
{
    return setString(section, key, QString::number(value));
}

IniChanges &IniChanges::setBool(const QString &section, const QString &key, bool value)
{
    return setString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

IniChanges &IniChanges::eraseSection(const QString &section)
{
    m_changes << Change { section, {}, {}, true };
    return *this;
}

QString IniFile::readProblem() const
{
    const IniText text = load(m_fileName);
    if (!text.complete)
        return QStringLiteral("设置文件“%1”读不出来：%2。")
            .arg(shownName(m_fileName), fileFailureReason(text.readError, false));
    if (!text.unreadable.isEmpty())
        return QStringLiteral("设置文件“%1”的%2，这一行的设置读不出来。")
            .arg(shownName(m_fileName), lineReason(text));
    return {};
}

void IniFile::write(const IniChanges &changes)
{
    IniText text = load(m_fileName);
    bool changed = false;
    for (const IniChanges::Change &change : changes.m_changes) {
        if (!change.erase) {
            setValue(text, change.section, change.key, change.value);
            changed = true;
            continue;
        }
        qsizetype begin = 0;
        qsizetype end = 0;
        while (findSection(text, change.section, &begin, &end)) {
            text.removeLines(begin, end - begin);
            changed = true;
        }
    }
    if (changed)
        save(m_fileName, text);
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    write(IniChanges().setString(section, key, value));
}

void IniFile::writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values)
{
    IniChanges changes;
    for (const auto &[key, value] : values)
        changes.setString(section, key, value);
    write(changes);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    write(IniChanges().setInteger(section, key, value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    write(IniChanges().setBool(section, key, value));
}

void IniFile::eraseSection(const QString &section)
{
    write(IniChanges().eraseSection(section));
}

bool IniFile::sectionExists(const QString &section) const
{
    const IniText text = load(m_fileName);
    qsizetype begin = 0;
    qsizetype end = 0;
    return findSection(text, section, &begin, &end);
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return lookup(m_fileName, section, key, nullptr);
}

} // namespace lectora
