#include "database_error.h"

#include <QSqlError>

namespace lectora {

namespace {
// SQLite primary result codes that matter here.
constexpr int kSqliteError = 1;
constexpr int kSqlitePerm = 3;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteIoErr = 10;
constexpr int kSqliteFull = 13;
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteConstraint = 19;
constexpr int kSqliteNotADb = 26;
} // namespace

DbError::DbError(int engineCode, QString text)
    : m_engineCode(engineCode)
{
    setText(text);
}

DbError::DbError(const QSqlError &error)
    : DbError(
        engineCodeOf(error), error.databaseText().isEmpty() ? error.text() : error.databaseText())
{
    m_sqliteCode = error.nativeErrorCode().toInt();
    if (isStorageFailure(m_sqliteCode))
        setText(storageFailureText(m_sqliteCode, QString()));
}

DbError DbError::fromEngine(int sqliteCode, const QString &text)
{
    DbError error(engineCodeOf(sqliteCode, text), text);
    error.m_sqliteCode = sqliteCode;
    if (isStorageFailure(sqliteCode))
        error.setText(storageFailureText(sqliteCode, QString()));
    return error;
}

DbError &DbError::inFile(const QString &fileName)
{
    if (isStorageFailure(m_sqliteCode))
        setText(storageFailureText(m_sqliteCode, fileName));
    return *this;
}

DbError DbError::withLead(const QString &lead) const
{
    DbError error = *this;
    error.setText(lead + QLatin1Char('\n') + m_text);
    return error;
}

void DbError::setText(const QString &text)
{
    m_text = text;
    m_what = m_text.toUtf8();
}

bool isStorageFailure(int sqliteCode)
{
    switch (sqliteCode & 0xff) {
    case kSqlitePerm:
    case kSqliteReadOnly:
    case kSqliteIoErr:
    case kSqliteFull:
    case kSqliteCantOpen:
        return true;
    default:
        return false;
    }
}

QString storageFailureText(int sqliteCode, const QString &fileName)
{
    // Before the file is known the text still says what happened.
    const QString file = fileName.isEmpty() ? QStringLiteral("数据库文件")
                                            : QStringLiteral("数据库文件“%1”").arg(fileName);
    switch (sqliteCode & 0xff) {
    case kSqliteFull:
        return QStringLiteral("磁盘已满，写不进%1。请腾出磁盘空间后再做。").arg(file);
    case kSqliteReadOnly:
    case kSqlitePerm:
        return QStringLiteral("%1是只读的（文件或它所在的磁盘不许写入），写不进去。"
                              "请系统管理员解除只读后再做。")
            .arg(file);
    case kSqliteIoErr:
        return QStringLiteral("读写%1时磁盘出错。请检查磁盘后再做。").arg(file);
    case kSqliteCantOpen:
        return QStringLiteral("打不开%1或它的日志文件。请检查文件和文件夹的权限与磁盘空间。")
            .arg(file);
    default:
        return {};
    }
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
