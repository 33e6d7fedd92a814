#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace lectora {
class Dictionary;
struct TableDef;
}

namespace lectora::maintenance {

class ParadoxTable;

// What a conversion of old data needs of the window and the operator.
struct ConversionSettings
{
    int barcodeLength = 15; // BarcodeLength
    int cardNoLength = 10; // CardNoLength
    QString tablePassword; // the installation's table password
    QString safetyCopy; // where the library is copied before anything changes
    QString workFolder; // where private copies of the old tables are read
    // Asked once a run, when a protected old table refuses the installation's password:
    // the old library's own table password, or empty.
    std::function<QString()> askOldPassword;
    // Polled after every row: true when the operator cancelled.
    std::function<bool()> cancelled;
    // Hears each log line.
    std::function<void(const QString &)> log;
    // Asked before rows are added to a table that already holds rows: true to add them.
    std::function<bool(const QString &caption, qint64 rows)> appendToFilled;
    // Shown once before the numbers are widened, for a length too short to widen.
    std::function<void(const QString &)> notice;
    // Called after every row, for the window to stay alive.
    std::function<void()> tick;
};

// Thrown through a conversion the operator cancelled; its transaction rolls back.
struct ConversionCancelled
{
};

// The zeros put in front of an old number of `oldWidth` characters for the current
// `length`, at most `limit`; empty when the current length is not greater.
QString wideningPrefix(int length, int oldWidth, int limit);

// Copies the tables of a version 3.0 library (Paradox tables in `sourceFolder`) into the
// library `db`: for each table of the dictionary (system "TSG") with a file
// "<table>.db", the old fields whose name and type the current table shares are appended
// to its rows. Barcodes of 10 characters and card numbers of 8 from the old tables get
// the leading zeros of the current lengths as they go in.
//
// The library is copied to `settings.safetyCopy` first and the whole conversion runs in
// one transaction: an error leaves the library as it was and throws DbError, a cancelled
// run leaves it too. Rows a table refuses are counted and logged. An old table is read
// from a private copy in the work folder, never written; one whose header does not fit
// its file, that is protected by a password neither given, or that the operator keeps
// from filled rows is refused whole and listed.
class Version3Conversion
{
public:
    Version3Conversion(QSqlDatabase db, ConversionSettings settings);

    // False when the operator cancelled.
    bool run(const QString &sourceFolder);

    int refusedRows() const { return m_refused; }
    // "<caption>：<why>" for every table refused whole.
    QStringList refusedTables() const { return m_refusedTables; }

private:
    void line(const QString &text);
    void refuseTable(const QString &caption, const QString &why);
    // Opens a private copy of the old table at `path` in `copies`; false with the reason.
    bool openOldTable(
        const QString &path, const QString &copies, ParadoxTable &table, QString *why);
    struct ColumnMap;
    void convert(const QString &sourceFolder);
    void convertTable(const QString &path, const QString &caption, const TableDef &target,
        const QString &copiesTemplate);
    static ColumnMap mapColumns(const ParadoxTable &source, const TableDef &target);
    void appendRows(ParadoxTable &source, const TableDef &target, const ColumnMap &map,
        const QString &file, const QString &caption);
    void noticeShortLengths();

    QSqlDatabase m_db;
    ConversionSettings m_settings;
    int m_converted = 0;
    int m_refused = 0;
    QStringList m_refusedTables;
    QString m_oldPassword;
    bool m_askedPassword = false;
};

// Replaces the library's data by that of a version 1.0 library, read from its FoxPro
// tables (".dbf") in a folder: each target table is emptied and filled from its old table
// (the periodical accounts are added to the book accounts), old barcodes and card numbers
// get the current lengths, every row gets a key of its kind, the copies of each title are
// numbered and the barcode register is refilled from the copies.
//
// Safety copy and one transaction as the version 3.0 conversion; rows refused (a
// duplicate key or barcode) are counted and logged. `settings.notice` hears the
// information boxes (a length too short to widen, an old table that is missing).
class Version1Conversion
{
public:
    Version1Conversion(QSqlDatabase db, ConversionSettings settings);

    // Hears "正在进行zwtsgc->tsg_tsgc转换..." and the other status texts.
    void setStatus(std::function<void(const QString &)> status) { m_status = std::move(status); }
    // False when the folder holds no "zwtsgc.dbf" (after the notice "源库目录不正确！") or
    // the operator cancelled.
    bool run(const QString &dbfFolder);

    int refusedRows() const { return m_refused; }

private:
    struct Step;
    struct StepNumbers;
    static QList<Step> oldSteps(StepNumbers &numbers);
    static QList<Step> bookSteps(const StepNumbers &numbers);
    static QList<Step> fundSteps();
    static QList<Step> periodicalSteps();
    static QList<Step> circulationSteps(StepNumbers &numbers);
    void convertStep(const Step &step, const QString &dbfFolder, const Dictionary &dictionary);
    void line(const QString &text);
    void status(const QString &text);
    void notice(const QString &text);
    void numberCopies();

    QSqlDatabase m_db;
    ConversionSettings m_settings;
    std::function<void(const QString &)> m_status;
    int m_converted = 0;
    int m_refused = 0;
};

} // namespace lectora::maintenance
