#include "database_error.h"

#include <QSqlError>

namespace lectora {

namespace {
// SQLite primary result codes that matter here.
constexpr int kSqliteError = 1;
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteConstraint = 19;
constexpr int kSqliteNotADb = 26;
} // namespace

DbError::DbError(int engineCode, QString text)
    : m_engineCode(engineCode)
    , m_text(std::move(text))
    , m_what(m_text.toUtf8())
{ }

DbError::DbError(const QSqlError &error)
    : DbError(
        engineCodeOf(error), error.databaseText().isEmpty() ? error.text() : error.databaseText())
{
    m_sqliteCode = error.nativeErrorCode().toInt();
}

DbError DbError::fromEngine(int sqliteCode, const QString &text)
{
    DbError error(engineCodeOf(sqliteCode, text), text);
    error.m_sqliteCode = sqliteCode;
    return error;
}

int engineCodeOf(const QSqlError &error)
{
    return engineCodeOf(error.nativeErrorCode().toInt(),
        error.databaseText() + QLatin1Char(' ') + error.driverText());
}

int engineCodeOf(int sqliteCode, const QString &text)
{
    switch (sqliteCode & 0xff) {
    case kSqliteConstraint:
        if (text.contains(QLatin1String("NOT NULL"), Qt::CaseInsensitive))
            return EngineError::RequiredField;
        if (text.contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive)
            || text.contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive))
            return EngineError::KeyViolation;
        return EngineError::General;
    case kSqliteBusy:
    case kSqliteLocked:
        return EngineError::Locked;
    case kSqliteCorrupt:
    case kSqliteNotADb:
        return EngineError::Corrupt;
    case kSqliteCantOpen:
        return EngineError::NotFound;
    case kSqliteError:
        if (text.contains(QLatin1String("no such table"), Qt::CaseInsensitive))
            return EngineError::NotFound;
        return EngineError::General;
    default:
        return EngineError::General;
    }
}

} // namespace lectora
