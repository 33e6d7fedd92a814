#pragma once

#include "platform/operator_error.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>
#include <utility>

class QSqlError;

namespace lectora {

// Engine error numbers the windows tell apart.
namespace EngineError {
constexpr int KeyViolation = 9729; // unique or primary key
constexpr int RequiredField = 9732; // NOT NULL
constexpr int Corrupt = 8961; // damaged or not a database
constexpr int NotFound = 10024; // missing table or file
constexpr int Locked = 10245; // busy or held by another process
constexpr int NoAccess = 10498; // the account may not read or write the file
constexpr int General = 0;
} // namespace EngineError

class DbError : public std::exception
{
public:
    DbError(int engineCode, QString text);
    explicit DbError(const QSqlError &error);
    // The failure the engine reports with result code `sqliteCode` (extended) and `text`.
    static DbError fromEngine(int sqliteCode, const QString &text);

    int engineCode() const { return m_engineCode; }
    // SQLite's own result code (extended), or 0 when the error did not come from it.
    int sqliteCode() const { return m_sqliteCode; }
    // The operator's text, Chinese: for a failure of the disk or the file under the database
    // (full, read-only, an I/O error, a file that cannot be opened) the reason naming the
    // file; for any other failure the engine reports, the reason by its kind (a key taken, a
    // required field empty, locked, damaged, missing) naming the table and the field.
    QString text() const { return m_text; }
    // The engine's own words (English) for the maintainer's log; never for a box.
    QString engineText() const { return m_engineText; }
    const char *what() const noexcept override { return m_what.constData(); }

    // The file the failure happened on, named in the operator's text of a storage failure
    // or of a damaged file.
    DbError &inFile(const QString &fileName);
    // The same failure told after the window's own text: "借阅失败: 书名" and then why.
    DbError withLead(const QString &lead) const;

private:
    void setText(const QString &text);

    int m_engineCode;
    int m_sqliteCode = 0;
    QString m_text;
    QString m_engineText;
    QByteArray m_what;
};

// True when SQLite's result code `sqliteCode` says the disk or the file under the
// database failed rather than the statement: full, read-only, I/O, cannot open, no right.
bool isStorageFailure(int sqliteCode);
// The Chinese reason for such a failure on `fileName`; empty for any other code.
QString storageFailureText(int sqliteCode, const QString &fileName);
// The Chinese reason for any failure the engine reports with result code `sqliteCode` and
// its own words `engineText`: a storage failure as above, else by its kind, naming the table
// and fields the engine's words name. A trigger's own refusal is the schema's text, kept.
QString engineFailureText(int sqliteCode, const QString &engineText, const QString &fileName);

// Runs `work`; a failure in it (the engine's, or one the operator must read) is thrown
// again told after `lead`, the window's own words for the action that failed ("写数据失败！"
// and then why). A service writes its posting inside it and keeps no text of the failure
// itself; a window that has words of its own for a failed command runs it inside it too.
template <typename Work> decltype(auto) withLeadOnFailure(const QString &lead, Work &&work)
{
    try {
        return std::invoke(std::forward<Work>(work));
    } catch (const DbError &error) {
        throw error.withLead(lead);
    } catch (const OperatorError &error) {
        throw error.withLead(lead);
    }
}

int engineCodeOf(const QSqlError &error);
int engineCodeOf(int sqliteCode, const QString &text);

} // namespace lectora
