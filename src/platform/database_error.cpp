/*
 * Turns engine failures into DbError values carrying a Chinese message for the operator.
 * fromEngine sorts the engine's result code and text into one of the EngineError numbers, and
 * keeps the engine's raw text so that inFile can later rebuild the message around the file's name
 * once the caller knows it. engineFailureText builds each message from the code, the table and
 * field names parsed out of the engine text, and an optional file name. setText keeps the text and
 * the bytes behind what() in step.
 */
#include "database_error.h"

#include <QSqlError>

#include <sqlite3.h>

namespace lectora {

DbError::DbError(int engineCode, QString text)
    : m_engineCode(engineCode)
{
    setText(text);
}

// nativeErrorCode() is text; one that is not a number becomes 0, which engineFailureText treats as
// an error with no engine code. The driver's text stands in when the engine's is empty.
DbError::DbError(const QSqlError &error)
    : DbError(fromEngine(error.nativeErrorCode().toInt(),
        error.databaseText().isEmpty() ? error.text() : error.databaseText()))
{ }

// The message is built with no file name here. The raw text and code are kept so inFile can
// rebuild the message after the file is known.
DbError DbError::fromEngine(int sqliteCode, const QString &text)
{
    DbError error(engineCodeOf(sqliteCode, text), engineFailureText(sqliteCode, text, {}));
    error.m_sqliteCode = sqliteCode;
    error.m_engineText = text;
    return error;
}

// Only storage failures and engine-reported corruption are rebuilt with the file's name; any other
// error keeps its text. It returns the same object, so a caller can write `throw
// error.inFile(name)`.
DbError &DbError::inFile(const QString &fileName)
{
    // The nonzero check leaves a Corrupt error built from the code alone, with no engine result,
    // as it was.
    if (isStorageFailure(m_sqliteCode)
        || (m_sqliteCode != 0 && m_engineCode == EngineError::Corrupt))
        setText(engineFailureText(m_sqliteCode, m_engineText, fileName));
    return *this;
}

// The lead goes on a line of its own above the existing text; the code and saved engine text are
// copied unchanged.
DbError DbError::withLead(const QString &lead) const
{
    DbError error = *this;
    error.setText(lead + QLatin1Char('\n') + m_text);
    return error;
}

// what() returns m_what's bytes, so both fields are set together here and nowhere else.
void DbError::setText(const QString &text)
{
    m_text = text;
    m_what = m_text.toUtf8();
}

bool isStorageFailure(int sqliteCode)
{
    // The mask keeps SQLite's primary code: the extended SQLITE_IOERR_WRITE (778) & 0xff gives 10,
    // SQLITE_IOERR.
    switch (sqliteCode & 0xff) {
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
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
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满，写不进%1。请腾出磁盘空间后再做。").arg(file);
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("%1是只读的（文件或它所在的磁盘不许写入），写不进去。"
                              "请系统管理员解除只读后再做。")
            .arg(file);
    case SQLITE_IOERR:
        return QStringLiteral("读写%1时磁盘出错。请检查磁盘后再做。").arg(file);
    case SQLITE_CANTOPEN:
        return QStringLiteral("打不开%1或它的日志文件。请检查文件和文件夹的权限与磁盘空间。")
            .arg(file);
    // An empty result means the code is not a storage failure; engineFailureText only calls this
    // after isStorageFailure is true.
    default:
        return {};
    }
}

namespace {
// "UNIQUE constraint failed: T.A, T.B" -> T and A, B; "no such table: main.T" -> T.
struct Named
{
    QString table;
    QStringList fields;
};

// Only the text after the first ": " is read. A part with a space in it is skipped, so "near
// \"x\": syntax error" names nothing.
Named namedIn(const QString &engineText)
{
    Named named;
    const qsizetype colon = engineText.indexOf(QLatin1String(": "));
    if (colon < 0)
        return named;
    for (const QString &part : engineText.mid(colon + 2).split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        if (name.isEmpty() || name.contains(QLatin1Char(' ')))
            continue;
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // For a missing table only the first name counts, and any schema before its last dot is
        // dropped.
        if (engineText.startsWith(QLatin1String("no such table"), Qt::CaseInsensitive)) {
            named.table = name.mid(dot + 1);
            break;
        }
        if (dot > 0) {
            named.table = name.left(dot);
            named.fields << name.mid(dot + 1);
        } else {
            named.fields << name;
        }
    }
    return named;
}

QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << QStringLiteral("“%1”").arg(name);
    return quoted.join(QStringLiteral("、"));
}
} // namespace

QString engineFailureText(int sqliteCode, const QString &engineText, const QString &fileName)
{
    if (isStorageFailure(sqliteCode))
        return storageFailureText(sqliteCode, fileName);
    // A trigger's RAISE is a text the schema's author wrote for the operator.
    if (sqliteCode == SQLITE_CONSTRAINT_TRIGGER && !engineText.trimmed().isEmpty())
        return engineText;
    const QString file
        = fileName.isEmpty() ? QString() : QStringLiteral("（数据库文件“%1”）").arg(fileName);
    const Named named = namedIn(engineText);
    const QString table = named.table.isEmpty() ? QStringLiteral("数据表")
                                                : QStringLiteral("数据表“%1”").arg(named.table);
    // "no such column" carries SQLITE_ERROR, which engineCodeOf files as General, so it is matched
    // by text before the switch.
    if (engineText.startsWith(QLatin1String("no such column"), Qt::CaseInsensitive)
        && !named.fields.isEmpty())
        return QStringLiteral("%1中没有字段%2%3。").arg(table, quotedList(named.fields), file);
    switch (engineCodeOf(sqliteCode, engineText)) {
    case EngineError::KeyViolation:
        if (named.fields.isEmpty())
            return QStringLiteral("键值重复：%1中已有键值相同的记录%2。").arg(table, file);
        return QStringLiteral("键值重复：%1中已有%2相同的记录%3。")
            .arg(table, quotedList(named.fields), file);
    case EngineError::RequiredField:
        if (named.fields.isEmpty())
            return QStringLiteral("必填字段没有填：%1中有一个字段不能为空%2。").arg(table, file);
        return QStringLiteral("必填字段没有填：%1的%2不能为空%3。")
            .arg(table, quotedList(named.fields), file);
    case EngineError::Locked:
        return QStringLiteral("数据库%1正被其他程序或操作占用，请稍后再做。").arg(file);
    case EngineError::Corrupt:
        if (!fileName.isEmpty())
            return QStringLiteral("数据库文件“%1”已损坏，或不是本系统的数据库文件。").arg(fileName);
        return QStringLiteral("数据库文件已损坏，或不是本系统的数据库文件。");
    case EngineError::NotFound:
        if (!named.table.isEmpty())
            return QStringLiteral("数据库中没有%1%2。").arg(table, file);
        return QStringLiteral("数据库中找不到要用的数据表或文件%1。").arg(file);
    case EngineError::NoAccess:
        return QStringLiteral("本账户无权读写数据库文件%1。").arg(file);
    default:
        // Code 0 with no text at all yields an empty message.
        if (sqliteCode == 0)
            // Nothing said at all: the caller tells what it was doing.
            return engineText.trimmed().isEmpty()
                ? QString()
                : QStringLiteral("数据库出错，操作未能完成%1。").arg(file);
        if ((sqliteCode & 0xff) == SQLITE_CONSTRAINT)
            return QStringLiteral("数据不合%1的规则，未能写入%2。").arg(table, file);
        return QStringLiteral("数据库出错（错误号 %1）%2。").arg(sqliteCode).arg(file);
    }
}

int engineCodeOf(const QSqlError &error)
{
    // Both texts are searched, so a keyword in either decides the class.
    return engineCodeOf(error.nativeErrorCode().toInt(),
        error.databaseText() + QLatin1Char(' ') + error.driverText());
}

int engineCodeOf(int sqliteCode, const QString &text)
{
    switch (sqliteCode & 0xff) {
    case SQLITE_CONSTRAINT:
        // NOT NULL is tested before UNIQUE, so a text naming both counts as RequiredField.
        if (text.contains(QLatin1String("NOT NULL"), Qt::CaseInsensitive))
            return EngineError::RequiredField;
        if (text.contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive)
            || text.contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive))
            return EngineError::KeyViolation;
        return EngineError::General;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return EngineError::Locked;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return EngineError::Corrupt;
    case SQLITE_CANTOPEN:
        return EngineError::NotFound;
    // SQLITE_ERROR covers many failures; only a missing table is singled out, by its text.
    case SQLITE_ERROR:
        if (text.contains(QLatin1String("no such table"), Qt::CaseInsensitive))
            return EngineError::NotFound;
        return EngineError::General;
    default:
        return EngineError::General;
    }
}

} // namespace lectora
