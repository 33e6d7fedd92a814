#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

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
    QString text() const { return m_text; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_engineCode;
    int m_sqliteCode = 0;
    QString m_text;
    QByteArray m_what;
};

int engineCodeOf(const QSqlError &error);
int engineCodeOf(int sqliteCode, const QString &text);

} // namespace lectora
