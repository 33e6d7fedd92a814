#include "engine_setting.h"

#include "database_error.h"
#include "sql_query.h"

#include <QDebug>

namespace lectora {

EngineSettingForAWhile::EngineSettingForAWhile(
    QSqlDatabase db, const QString &pragma, const QString &value)
    : m_db(std::move(db))
    , m_pragma(pragma)
{
    m_previous = scalar(m_db, QStringLiteral("PRAGMA %1").arg(m_pragma)).toString();
    // secure_delete reads back FAST as 2, which it would take as plain ON.
    if (m_pragma.endsWith(QLatin1String("secure_delete")) && m_previous == QLatin1String("2"))
        m_previous = QStringLiteral("FAST");
    execSql(m_db, QStringLiteral("PRAGMA %1 = %2").arg(m_pragma, value));
}

EngineSettingForAWhile::~EngineSettingForAWhile()
{
    try {
        execSql(m_db, QStringLiteral("PRAGMA %1 = %2").arg(m_pragma, m_previous));
    } catch (const DbError &error) {
        // A destructor cannot throw, and the work it guarded is done or already failed: the
        // setting stays as it was made for the work until the connection closes, and the
        // log says which and why.
        qWarning().noquote() << QStringLiteral("lectora: 数据库设置 %1 没有恢复为 %2：%3")
                                    .arg(m_pragma, m_previous, error.text());
    }
}

} // namespace lectora
