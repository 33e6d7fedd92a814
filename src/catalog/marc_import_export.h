#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace lectora {

class Clock;
struct AppState;

// The export's file name: ".mrc" appended unless the chosen name ends with it.
QString marcExportFileName(const QString &chosen);

struct MarcExportResult
{
    int written = 0;
    // Records refused because a field or the whole record exceeds the ISO 2709 length
    // digits: their keys and titles, nothing of them is written.
    QStringList refusedKeys;
    QStringList refusedTitles;
};

// The operator's notice of refused records; empty when none was refused.
QString marcRefusedMessage(const MarcExportResult &result);

// A file that cannot be opened or written; the text is the system's message.
class MarcFileError : public std::runtime_error
{
public:
    explicit MarcFileError(const QString &text);
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Appends the catalogue records to `fileName` (created when missing), one ISO 2709
// record and CR LF per line, flushed after each. `keys` empty: every record in key
// order; else the records of those keys in key order. `progress` runs after each record.
// Throws MarcFileError when the file fails, DbError on the database.
MarcExportResult exportCatalogRecords(QSqlDatabase db, const QString &fileName,
    const QStringList &keys, const Clock &clock, const std::function<void(int)> &progress = {});

struct MarcImportResult
{
    int records = 0; // records read, counted from 1 in the file
    int imported = 0;
    int serials = 0; // records of serials, passed over
    QList<int> malformedRecords; // too short, or a directory that does not fit the data
};

// The completion notice: "数据转换完毕!  ", and the number of records passed over when
// any (damaged ones, serials).
QString marcImportDoneMessage(const MarcImportResult &result);
// The status text while record `record` is converted.
QString marcImportStatusText(int record);
// What the operator is told after an engine failure ended an import: nothing of the
// file was kept.
QString marcImportRolledBackMessage(const QString &engineText);

// Reads an exchange file into new catalogue records (key without prefix, cataloguer,
// arrival and cataloguing date from `state`), all in one transaction: a database
// failure keeps nothing of the file. Records are read by their terminators, with or
// without line ends between them. Malformed records are skipped and counted.
// `progress` runs before each record with its number. Throws MarcFileError (its text
// names the file) or DbError.
MarcImportResult importMarcFile(QSqlDatabase db, const QString &fileName, const AppState &state,
    const Clock &clock, const std::function<void(int)> &progress = {});

} // namespace lectora
