#pragma once

#include "catalog/barcode_symbologies.h"
#include "shell/printed_code.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

class QWidget;

namespace lectora {

class IniChanges;
class IniFile;

// The pool of label codes (table TSGTMGL) the barcode making window keeps: series made
// from a prefix and a number range, imported text files, deletions.

// Codes in the pool are at most this long (the width of TXM).
constexpr int kMaxPoolCodeLength = 20;
// A series larger than this asks the operator before it is made.
constexpr int kSeriesConfirmAbove = 10000;

// Whole numbers of up to 20 digits do not fit 64 bits, so series arithmetic works on
// decimal digit strings.
namespace decimal {
// True when `text` is one or more of the digits 0-9.
bool isNumber(const QString &text);
// The digits without leading zeros ("0" for zero).
QString normalized(const QString &digits);
// <0, 0, >0 as the numbers compare.
int compare(const QString &a, const QString &b);
QString addOne(const QString &digits);
// a - b for a >= b.
QString subtract(const QString &a, const QString &b);
} // namespace decimal

// The settings of the making window, section "formtsgtmgl" of the settings file.
struct BarcodeMakingSettings
{
    int type = kDefaultLabelKind; // TXMBZ: position in the symbology list
    int heightMm = 25; // TXMHEIGHT
    int widthMm = 40; // TXMWIDTH
    int magnification = 80; // TXMBL: percent, 20 to 200
    int codeLength = kDefaultLabelLength; // TXMCD: 3 to 20
    bool printCode = true; // TXMDYBM

    TBarCodeType barCodeType() const
    {
        return barCodeTypeFromInt(type, TBarCodeType::Interleaved2Of5);
    }

    static BarcodeMakingSettings read(const IniFile &ini);
    // Adds the six keys to a save.
    void addTo(IniChanges &changes) const;
};

inline const QString &kBarcodeMakingSection = kLabelKindSection;

// What the "增加" dialog proposes from the last row of the pool.
struct SeriesProposal
{
    QString batch;
    QString prefix;
    QString number;
};

// The next batch number after the last row's (padded to its width), "0001" for an empty
// pool or a batch that is no number.
QString nextBatchNumber(QSqlDatabase db);
SeriesProposal proposeSeries(QSqlDatabase db, int codeLength);

struct SeriesRequest
{
    QString batch;
    QString prefix;
    QString first;
    QString last;
};

// The first failure of the range dialog's checks, or an empty text.
QString checkSeries(const SeriesRequest &request, int codeLength);
// How many codes the range holds, as a decimal string (the range must have passed the
// checks).
QString seriesSize(const SeriesRequest &request);
// The code of `number` in a series: prefix plus the number padded with "0".
QString seriesCode(const QString &prefix, const QString &number, int codeLength);

struct SeriesOutcome
{
    bool ok = false; // the series was written
    bool cancelled = false; // the operator declined a large series
    qint64 added = 0;
    qint64 skipped = 0; // codes already in the pool
    QString lastCode; // the last code added
};

// Makes the series in one transaction, leaving out codes the pool already holds. Above
// kSeriesConfirmAbove codes the operator is asked first (through Interaction). A failure
// of the engine throws, told after "写数据失败。", and adds nothing.
SeriesOutcome makeSeries(QSqlDatabase db, const SeriesRequest &request, int codeLength,
    const QDate &workDate, QWidget *parent = nullptr);
QString largeSeriesQuestion(const QString &count);
// The notice after a series that skipped codes; empty when none was skipped.
QString skippedCodesNotice(qint64 skipped);

// The import dialog's checks of the file name; empty text when the file can be read.
QString checkImportFile(const QString &fileName);

struct ImportOutcome
{
    bool ok = false; // false: the file could not be opened
    // Why no line of the file was read, naming it (a UTF-16 file that does not read as
    // such, zero bytes without a byte-order mark); empty when the file was read.
    QString refusedFile;
    // How a file that reads both ways was read, as the operator chose; empty when he was
    // not asked.
    QString encodingChoice;
    qint64 added = 0;
    QList<int> overLongLines; // 1-based numbers of lines longer than a code may be
    QList<int> unreadableLines; // 1-based numbers of lines that are no text of the list's
    bool utf8 = false; // the list is read as UTF-8, not GBK
    QList<int> blankedLines; // 1-based numbers of lines with blanks around their code
    QString lastCode;
};

// Appends every line of the file that holds a code, exactly as read, under `batch`. The
// file is UTF-16 by its byte-order mark, UTF-8 when it all is, else GBK; CR, LF and CR LF
// end lines. Lines longer than kMaxPoolCodeLength, lines of a GBK file that GBK cannot
// read and lines with blanks around their code are not stored but listed; empty and
// blank lines are passed over. A file whose bytes read both as GBK and as UTF-8 text is
// put to the operator (over `parent`) first. A failure of the engine throws, told after
// "导入文件格式错！"; rows posted before it stay.
ImportOutcome importCodes(QSqlDatabase db, const QString &fileName, const QString &batch,
    const QDate &workDate, QWidget *parent = nullptr);
// The notice listing over-long lines; empty when there are none.
QString overLongLinesNotice(const QList<int> &lines);
// The notice naming the file and the lines that could not be read as text of its encoding
// (GBK, or UTF-8 when `utf8`); empty when there are none.
QString unreadableLinesNotice(const QString &fileName, const QList<int> &lines, bool utf8 = false);
// The notice naming the file and the lines whose code has blanks around it; empty when
// there are none.
QString blankedLinesNotice(const QString &fileName, const QList<int> &lines);

QString deleteBatchQuestion(const QString &batch);
QString deleteCodeQuestion(const QString &code);
// Deletes every row of the batch (an empty batch is the rows without one); returns the
// number deleted. Throws DbError.
int deleteBatch(QSqlDatabase db, const QString &batch);
// Deletes the row of record key `sjh`. Throws DbError.
int deleteCode(QSqlDatabase db, const QString &sjh);

} // namespace lectora
