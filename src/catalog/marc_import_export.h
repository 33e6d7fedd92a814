#pragma once

#include "platform/operator_error.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace lectora {

class Clock;
struct AppState;

// The export's file name: ".mrc" appended unless the chosen name ends with it.
QString marcExportFileName(const QString &chosen);

// The question before an export into a file that exists: its records are added after the
// file's own, which stay.
QString marcExtendQuestion(const QString &fileName);

struct MarcExportResult
{
    int written = 0;
    // Records refused because a field or the whole record exceeds the ISO 2709 length
    // digits, or their price is no amount: their keys and titles, nothing of them is
    // written.
    QStringList refusedKeys;
    QStringList refusedTitles;
    // Records written with characters GBK cannot hold (in GB18030): "key title：chars".
    QStringList outsideGbk;
    // One line for each record refused or written with such characters.
    QStringList log;
};

// The operator's notice of refused records and of records a GBK reader cannot read
// whole; empty when there is neither.
QString marcRefusedMessage(const MarcExportResult &result);

// A file that cannot be opened or written; the text is the system's message. Its own type
// because the exchange commands tell it apart from a failure of the library.
class MarcFileError : public OperatorError
{
public:
    explicit MarcFileError(const QString &text)
        : OperatorError(text)
    { }
};

// Appends the catalogue records to `fileName` (created when missing), one ISO 2709
// record and CR LF per line, each written as it is made and all flushed to the disk at
// the end. `keys` empty: every record in key order; else the records of those keys in key
// order. `progress` runs after each record. An export that fails takes back what it
// added: the file is as it was before (or not there, when the export made it). Throws
// MarcFileError when the file fails (its text saying what became of the file), DbError on
// the database.
MarcExportResult exportCatalogRecords(QSqlDatabase db, const QString &fileName,
    const QStringList &keys, const Clock &clock, const std::function<void(int)> &progress = {});

struct MarcImportResult
{
    int records = 0; // records and damaged pieces read, counted from 1 in the file
    int imported = 0;
    int serials = 0; // records of serials, passed over
    // Damaged pieces, records that are no ISO 2709 record, and records without a field
    // the catalogue takes.
    QList<int> malformedRecords;
    // Records holding a value that cannot be taken as it stands (bytes that are no GBK
    // text, UTF-8 text, a price beyond the field, a value wider than its field): nothing
    // of them is stored.
    QList<int> refusedRecords;
    // One line for each record passed over or refused: the file, the record and why.
    QStringList log;
};

// The completion notice: "数据转换完毕!  ", the number of records imported, the records
// passed over or refused (the first of them named) and, when `logFile` is given, where
// the whole list stands.
QString marcImportDoneMessage(const MarcImportResult &result, const QString &logFile = {});
// The status text while record `record` is converted.
QString marcImportStatusText(int record);
// What the operator is told after an engine failure ended an import: nothing of the
// file was kept.
QString marcImportRolledBackMessage(const QString &engineText);

// Appends `lines` to the exchange log "cmarc.log" in `dir`, each after the time of
// `clock`; gives its path. Throws MarcFileError when it cannot be written.
QString appendMarcLog(const QString &dir, const QStringList &lines, const Clock &clock);

// Reads an exchange file into new catalogue records (key without prefix, cataloguer,
// arrival and cataloguing date from `state`), all in one transaction: a database
// failure keeps nothing of the file. Records are read by their terminators, with or
// without line ends between them. Malformed records are skipped, records with a value
// that cannot be stored as it stands are refused whole; both are counted and logged.
// `progress` runs before each record with its number. A file whose bytes read both as GBK
// and as UTF-8 text is put to the operator (over `parent`) first, and the log says what he
// chose. Throws MarcFileError (its text names the file) or DbError.
MarcImportResult importMarcFile(QSqlDatabase db, const QString &fileName, const AppState &state,
    const Clock &clock, const std::function<void(int)> &progress = {}, QWidget *parent = nullptr);

} // namespace lectora
