/*
 * Keeps the pool of barcodes in table TSGTMGL: it proposes and writes numbered series under a
 * batch, imports code lists from text files, deletes by batch or by record, and stores the making
 * window's settings in the ini. Series numbers stay decimal text throughout, handled by the small
 * `decimal` helpers, so a number of any length neither overflows nor loses its leading zeros. A
 * series run reads the last row to propose a prefix and next number, checks the request, asks
 * before a large count, then inserts inside one transaction, skipping codes already present. An
 * import decodes the file by its byte-order mark or an encoding decision, then posts line by line,
 * collecting the numbers of unreadable, blank-padded and over-long lines for the notices built
 * below.
 */
#include "barcode_pool.h"

#include "platform/database_error.h"
#include "platform/gbk.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "platform/text_encoding.h"
#include "platform/transaction.h"
#include "shell/record_keys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace lectora {

namespace decimal {

// Only a non-empty run of ASCII digits counts, so an empty batch or bound is not a number and
// full-width digits are refused.
bool isNumber(const QString &text)
{
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(),
        [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Strips leading zeros but always keeps the last character: "0007" gives "7", "000" gives "0", and
// "" stays "".
QString normalized(const QString &digits)
{
    qsizetype i = 0;
    while (i < digits.size() - 1 && digits.at(i) == QLatin1Char('0'))
        ++i;
    return digits.mid(i);
}

// Numeric order of digit strings: after stripping zeros the longer one is larger, else text order
// decides; "010" against "9" compares "10" with "9" and gives 1.
int compare(const QString &a, const QString &b)
{
    const QString x = normalized(a);
    const QString y = normalized(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

// Adds one in place and keeps the width, so zero padding survives: "0099" gives "0100"; only an
// all-nines string grows ("999" gives "1000"). Empty input counts as "0" and gives "1".
QString addOne(const QString &digits)
{
    QString result = digits.isEmpty() ? QStringLiteral("0") : digits;
    for (qsizetype i = result.size() - 1; i >= 0; --i) {
        if (result.at(i) != QLatin1Char('9')) {
            result[i] = QChar(result.at(i).unicode() + 1);
            return result;
        }
        result[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + result;
}

// Schoolbook subtraction with borrow; it expects a ≥ b, as checkSeries requires of last and first.
// "100" minus "7" pads b to "007", yields "093" and returns "93".
QString subtract(const QString &a, const QString &b)
{
    QString x = normalized(a);
    const QString y = normalized(b).rightJustified(x.size(), QLatin1Char('0'));
    int borrow = 0;
    for (qsizetype i = x.size() - 1; i >= 0; --i) {
        int d = x.at(i).digitValue() - y.at(i).digitValue() - borrow;
        borrow = d < 0 ? 1 : 0;
        if (d < 0)
            d += 10;
        x[i] = QChar(u'0' + d);
    }
    return normalized(x);
}

} // namespace decimal

// The fields that take a copy's code read labels back by the kind's stored position.
static_assert(labelFormOfKind(int(TBarCodeType::Interleaved2Of5)) == LabelForm::Interleaved);
static_assert(labelFormOfKind(int(TBarCodeType::EAN)) == LabelForm::Ean);
static_assert(labelFormOfKind(int(TBarCodeType::EAN8)) == LabelForm::Ean);
static_assert(labelFormOfKind(int(TBarCodeType::EAN13)) == LabelForm::Ean);
static_assert(labelFormOfKind(int(TBarCodeType::ITF14)) == LabelForm::Itf14);
static_assert(labelFormOfKind(int(TBarCodeType::Code128)) == LabelForm::AsItself);

// Each key falls back to the default-constructed value; a type outside 0..kBarCodeTypeCount-1
// returns to the default type, so a stale ini cannot select a symbology that does not exist.
// TXMBL=500 reads as 200; height and width are taken as stored.
BarcodeMakingSettings BarcodeMakingSettings::read(const IniFile &ini)
{
    BarcodeMakingSettings s;
    const QString &sec = kBarcodeMakingSection;
    s.type = ini.readInteger(sec, kLabelKindKey, s.type);
    if (s.type < 0 || s.type >= kBarCodeTypeCount)
        s.type = BarcodeMakingSettings().type;
    s.heightMm = ini.readInteger(sec, QStringLiteral("TXMHEIGHT"), s.heightMm);
    s.widthMm = ini.readInteger(sec, QStringLiteral("TXMWIDTH"), s.widthMm);
    // The up-down controls hold their values within their ranges.
    s.magnification
        = std::clamp(ini.readInteger(sec, QStringLiteral("TXMBL"), s.magnification), 20, 200);
    s.codeLength = std::clamp(ini.readInteger(sec, kLabelLengthKey, s.codeLength), 3, 20);
    s.printCode = ini.readBool(sec, QStringLiteral("TXMDYBM"), s.printCode);
    return s;
}

// Writes the same keys read() takes, so settings round-trip through the ini.
void BarcodeMakingSettings::addTo(IniChanges &changes) const
{
    const QString &sec = kBarcodeMakingSection;
    changes.setInteger(sec, kLabelKindKey, type)
        .setInteger(sec, QStringLiteral("TXMHEIGHT"), heightMm)
        .setInteger(sec, QStringLiteral("TXMWIDTH"), widthMm)
        .setInteger(sec, QStringLiteral("TXMBL"), magnification)
        .setInteger(sec, kLabelLengthKey, codeLength)
        .setBool(sec, QStringLiteral("TXMDYBM"), printCode);
}

namespace {

// `exists` tells an empty table apart from a last row whose batch or code is empty.
struct LastRow
{
    bool exists = false;
    QString batch;
    QString code;
};

// The last row in the pool's order: by batch, then code as text.
LastRow lastRow(QSqlDatabase db)
{
    // Ordering is by text, so "0010" follows "0009" only when both have the same width; the third
    // key only breaks ties between equal batch and code. On an empty table no row comes back and
    // `exists` stays false.
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT PH, TXM FROM TSGTMGL ORDER BY PH DESC, TXM DESC, Mey DESC LIMIT 1"));
    LastRow row;
    if (q.next()) {
        row.exists = true;
        row.batch = q.value(QStringLiteral("PH")).toString();
        row.code = q.value(QStringLiteral("TXM")).toString();
    }
    return row;
}

// No rows, an empty batch or a non-numeric one restarts at "0001"; a numeric batch keeps its
// width, so "0009" gives "0010".
QString nextBatchAfter(const QString &batch)
{
    if (!decimal::isNumber(batch))
        return QStringLiteral("0001");
    return decimal::addOne(batch);
}

// Binds in the column order of prepareInsert, with a fresh record key per row; a failed insert
// throws, leaving the caller's failure handling and transaction to deal with it.
void appendRow(QSqlQuery &insert, const QString &batch, const QString &code, const QDate &workDate)
{
    insert.bindValue(0, NewRecordKey());
    insert.bindValue(1, textValue(batch));
    insert.bindValue(2, textValue(code));
    insert.bindValue(3, dateText(workDate));
    if (!insert.exec())
        throw DbError(insert.lastError());
}

// Prepared once per run and re-executed for every row.
QSqlQuery prepareInsert(QSqlDatabase db)
{
    QSqlQuery insert(db);
    if (!insert.prepare(
            QStringLiteral("INSERT INTO TSGTMGL (SJH, PH, TXM, BMRQ) VALUES (?, ?, ?, ?)")))
        throw DbError(insert.lastError());
    return insert;
}

} // namespace

QString nextBatchNumber(QSqlDatabase db)
{
    return nextBatchAfter(lastRow(db).batch);
}

// The prefix is the last code's leading non-digit characters; if the rest is all digits the number
// is that plus one, else "1". With codeLength 9 and a last code "TSG000041", the prefix is "TSG"
// and the number "000042"; an empty table gives "TSG" and "000001". Where codeLength minus the
// prefix is not above the number's length, the number stays unpadded.
SeriesProposal proposeSeries(QSqlDatabase db, int codeLength)
{
    const LastRow last = lastRow(db);
    SeriesProposal p;
    p.batch = nextBatchAfter(last.batch);
    QString next = QStringLiteral("1");
    if (!last.exists) {
        p.prefix = QStringLiteral("TSG");
    } else {
        qsizetype digit = 0;
        while (digit < last.code.size() && !last.code.at(digit).isDigit())
            ++digit;
        p.prefix = last.code.left(digit);
        const QString rest = last.code.mid(digit);
        if (decimal::isNumber(rest))
            next = decimal::addOne(decimal::normalized(rest));
    }
    p.number = next.rightJustified(codeLength - p.prefix.size(), QLatin1Char('0'));
    return p;
}

// Returns an empty string when the request passes, else the message to show. Lengths are checked
// before the range; an empty bound fails isNumber, and bounds compare numerically, so 9 to 10
// passes.
QString checkSeries(const SeriesRequest &request, int codeLength)
{
    const QString prefix = request.prefix.trimmed();
    const QString first = request.first.trimmed();
    const QString last = request.last.trimmed();
    if (prefix.size() + first.size() > codeLength)
        return QStringLiteral("起始码总长度超长");
    if (prefix.size() + last.size() > codeLength)
        return QStringLiteral("结束码总长度超长");
    if (!decimal::isNumber(first) || !decimal::isNumber(last) || decimal::compare(last, first) < 0)
        return QStringLiteral("条码范围输入错误！");
    return {};
}

// Last minus first plus one, as decimal text: "0005" to "0012" gives "7" plus one, "8".
QString seriesSize(const SeriesRequest &request)
{
    return decimal::addOne(decimal::subtract(request.last.trimmed(), request.first.trimmed()));
}

// The number loses its zeros and is padded to fill the code: prefix "TSG", number "0042", length 8
// gives "TSG00042".
QString seriesCode(const QString &prefix, const QString &number, int codeLength)
{
    const QString p = prefix.trimmed();
    return p + decimal::normalized(number).rightJustified(codeLength - p.size(), QLatin1Char('0'));
}

QString largeSeriesQuestion(const QString &count)
{
    return QStringLiteral("将要生成 %1 个条码，数量很大，确实要继续吗？").arg(count);
}

QString skippedCodesNotice(qint64 skipped)
{
    if (skipped <= 0)
        return {};
    return QStringLiteral("有 %1 个条码已在条码库中，未重复生成。").arg(skipped);
}

// The count is compared as decimal text, so even a count no integer holds can be confirmed.
// Declining returns with `cancelled` set and `ok` false.
SeriesOutcome makeSeries(QSqlDatabase db, const SeriesRequest &request, int codeLength,
    const QDate &workDate, QWidget *parent)
{
    SeriesOutcome outcome;
    const QString count = seriesSize(request);
    if (decimal::compare(count, QString::number(kSeriesConfirmAbove)) > 0
        && !askYesNo(parent, largeSeriesQuestion(count))) {
        outcome.cancelled = true;
        return outcome;
    }
    // Normalised once so the loop's numeric comparison and its end do not depend on how the
    // operator padded the bound.
    const QString last = decimal::normalized(request.last.trimmed());
    // A failure of the engine is told after the window's own words; nothing is added.
    withLeadOnFailure(QStringLiteral("写数据失败。"), [&] {
        // All inserts commit together only after the loop; a throw anywhere leaves commit
        // unreached.
        Transaction transaction(db);
        QSqlQuery exists(db);
        if (!exists.prepare(QStringLiteral("SELECT 1 FROM TSGTMGL WHERE TXM = ? LIMIT 1")))
            throw DbError(exists.lastError());
        QSqlQuery insert = prepareInsert(db);
        // Runs from first to last inclusive, one code per number; a code already in the pool is
        // counted in `skipped`, not inserted again.
        for (QString n = decimal::normalized(request.first.trimmed());
             decimal::compare(n, last) <= 0; n = decimal::addOne(n)) {
            const QString code = seriesCode(request.prefix, n, codeLength);
            exists.bindValue(0, code);
            if (!exists.exec())
                throw DbError(exists.lastError());
            const bool present = exists.next();
            // Releases the result so the same prepared query can run again for the next code.
            exists.finish();
            if (present) {
                ++outcome.skipped;
                continue;
            }
            appendRow(insert, request.batch, code, workDate);
            ++outcome.added;
            outcome.lastCode = code;
        }
        transaction.commit();
    });
    outcome.ok = true;
    return outcome;
}

// Checks in order: empty name, not a regular file, then the suffix, compared without regard to
// case.
QString checkImportFile(const QString &fileName)
{
    const QString name = fileName.trimmed();
    if (name.isEmpty())
        return QStringLiteral("未指定源文件！");
    const QFileInfo info(name);
    if (!info.isFile())
        return QStringLiteral("源文件未找到！");
    if (info.suffix().toUpper() != QLatin1String("TXT"))
        return QStringLiteral("源文件不是系统期望的TXT格式文件！");
    return {};
}

namespace {

// The lines of `text`: a CR, an LF or a CR LF pair ends each, as editors on every system
// write them.
template <typename Text> QList<Text> splitLines(const Text &text)
{
    QList<Text> lines;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(from, i - from);
        // A CR directly followed by LF ends one line, not two.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        from = i + 1;
    }
    lines << text.mid(from);
    return lines;
}

// Space, tab and the ideographic space U+3000.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0x3000);
}

// True when `text` holds half of a surrogate pair without the other half: no character.
bool hasLoneSurrogate(const QString &text)
{
    // A well-formed high-low pair is stepped over whole; any other surrogate unit is lone.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            return true;
    }
    return false;
}

// The lines of a code list, by what the file says it is: UTF-16 by its byte-order mark
// (either order), else UTF-8 or GBK (lists written by older installations) as the whole
// file tells, or as the operator says where both readings are text (decideEncoding); line
// by line (a line that does not read is nothing). Empty with `outcome.refusedFile` set when the
// file cannot be read as text at all, or the operator reads it neither way.
QList<std::optional<QString>> codeListLines(
    const QByteArray &bytes, const QString &fileName, ImportOutcome &outcome, QWidget *parent)
{
    QList<std::optional<QString>> lines;
    const QString name = QDir::toNativeSeparators(fileName.trimmed());
    const bool littleEndian = bytes.startsWith("\xFF\xFE");
    // A UTF-16 mark in either byte order decides the encoding before any probing.
    if (littleEndian || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(littleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
            QStringConverter::Flag::Stateless);
        const QString text = utf16(QByteArrayView(bytes).sliced(2));
        // An odd byte count, a decoder error or a lone surrogate refuses the whole file rather
        // than single lines.
        if (utf16.hasError() || bytes.size() % 2 != 0 || hasLoneSurrogate(text)) {
            outcome.refusedFile
                = QStringLiteral("文件“%1”是UTF-16编码，但有读不出的字节，整个文件未导入")
                      .arg(name);
            return {};
        }
        for (const QString &line : splitLines(text))
            lines << line;
        return lines;
    }
    // Without a UTF-16 mark a zero byte cannot belong to GBK or UTF-8 text, so the file is
    // refused.
    if (bytes.contains('\0')) {
        outcome.refusedFile
            = QStringLiteral("文件“%1”含有零字节，不是GBK或UTF-8编码的文本"
                             "（UTF-16编码的文件须以字节顺序标记开头），整个文件未导入")
                  .arg(name);
        return {};
    }
    TextEncodingProbe probe;
    probe.add(bytes);
    // May ask the operator when both readings are text; no encoding means the file is refused with
    // the decision's words.
    const EncodingDecision decision = decideEncoding(fileName.trimmed(), probe, parent);
    if (!decision.encoding) {
        outcome.refusedFile = decision.refusal;
        return {};
    }
    outcome.encodingChoice = decision.choice;
    if (*decision.encoding != TextEncoding::Gbk) {
        // Set so the unreadable-lines notice names UTF-8.
        outcome.utf8 = true;
        // The byte-order mark is no part of the first code. A line cut off inside a
        // character is no code.
        const QByteArrayView text
            = bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView(bytes).sliced(3) : bytes;
        for (const QByteArray &line : splitLines(text.toByteArray()))
            lines << (line.isValidUtf8() ? std::optional<QString>(QString::fromUtf8(line))
                                         : std::nullopt);
        return lines;
    }
    // A line of a GBK list whose GBK reading is no text is no code: it is listed, never
    // stored as other characters.
    ExactGbkDecoder gbk;
    for (const QByteArray &line : splitLines(bytes))
        lines << (readsAsGbkText(line, decision.holdsChinese) ? gbk.decode(line) : std::nullopt);
    return lines;
}

} // namespace

// If the file does not open, the outcome returns with `ok` false and nothing else set. A refused
// file leaves `lines` empty, so nothing is posted while `ok` is true; the caller reads
// `refusedFile`. Rows are posted without a transaction.
ImportOutcome importCodes(QSqlDatabase db, const QString &fileName, const QString &batch,
    const QDate &workDate, QWidget *parent)
{
    ImportOutcome outcome;
    QFile file(fileName.trimmed());
    if (!file.open(QIODevice::ReadOnly))
        return outcome;
    const QList<std::optional<QString>> lines
        = codeListLines(file.readAll(), fileName, outcome, parent);
    outcome.ok = true;
    // A failure of the engine ends the import with the window's own words and the reason;
    // the rows posted before it stay.
    withLeadOnFailure(QStringLiteral("导入文件格式错！"), [&] {
        QSqlQuery insert = prepareInsert(db);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const std::optional<QString> &line = lines.at(i);
            if (!line) {
                // Line numbers in the notices count from 1.
                outcome.unreadableLines << int(i + 1);
                continue;
            }
            const QString &code = *line;
            // A line of blanks holds no code, as an empty one; a code with blanks around
            // it is taken as the line stands or not at all, and a scanner reads no blanks.
            if (std::all_of(code.cbegin(), code.cend(), isBlank))
                continue;
            if (isBlank(code.front()) || isBlank(code.back())) {
                outcome.blankedLines << int(i + 1);
                continue;
            }
            // Length is measured by gbkLength, not by the string's character count.
            if (gbkLength(code) > kMaxPoolCodeLength) {
                outcome.overLongLines << int(i + 1);
                continue;
            }
            appendRow(insert, batch, code, workDate);
            ++outcome.added;
            outcome.lastCode = code;
        }
    });
    return outcome;
}

namespace {

// Joins with the ideographic comma: 3 and 7 give "3、7".
QString lineNumbers(const QList<int> &lines)
{
    QStringList numbers;
    for (int line : lines)
        numbers << QString::number(line);
    return numbers.join(QStringLiteral("、"));
}

} // namespace

// Each notice below is empty when no lines are listed, so the caller can show only the ones that
// say something.
QString overLongLinesNotice(const QList<int> &lines)
{
    if (lines.isEmpty())
        return {};
    return QStringLiteral("以下行超过%1位，未导入：第 %2 行")
        .arg(kMaxPoolCodeLength)
        .arg(lineNumbers(lines));
}

QString unreadableLinesNotice(const QString &fileName, const QList<int> &lines, bool utf8)
{
    if (lines.isEmpty())
        return {};
    return QStringLiteral("文件“%1”的以下行有不是%2编码的字节，读不出条码，未导入：第 %3 行")
        .arg(QDir::toNativeSeparators(fileName.trimmed()),
            utf8 ? QStringLiteral("UTF-8") : QStringLiteral("GBK"), lineNumbers(lines));
}

QString blankedLinesNotice(const QString &fileName, const QList<int> &lines)
{
    if (lines.isEmpty())
        return {};
    return QStringLiteral(
        "文件“%1”的以下行在条码前后有空白，带空白的条码无法扫描，未导入：第 %2 行")
        .arg(QDir::toNativeSeparators(fileName.trimmed()), lineNumbers(lines));
}

QString deleteBatchQuestion(const QString &batch)
{
    return QStringLiteral("确认删除批号为\"%1\"的所有条码记录吗?").arg(batch);
}

QString deleteCodeQuestion(const QString &code)
{
    return QStringLiteral("确认删除当前条码\"%1\"吗?").arg(code);
}

// An empty batch deletes rows whose PH is NULL or empty, since a plain comparison with '' would
// miss the NULL ones. Returns the number of rows removed.
int deleteBatch(QSqlDatabase db, const QString &batch)
{
    QSqlQuery q = batch.isEmpty()
        ? execSql(db, QStringLiteral("DELETE FROM TSGTMGL WHERE IFNULL(PH, '') = ''"))
        : execSql(db, QStringLiteral("DELETE FROM TSGTMGL WHERE PH = ?"), { batch });
    return q.numRowsAffected();
}

// Deletes by record key; returns 0 when no row has it.
int deleteCode(QSqlDatabase db, const QString &sjh)
{
    return execSql(db, QStringLiteral("DELETE FROM TSGTMGL WHERE SJH = ?"), { sjh })
        .numRowsAffected();
}

} // namespace lectora
