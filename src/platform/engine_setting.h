#pragma once

#include <QSqlDatabase>
#include <QString>

namespace lectora {

// A setting of the engine (a PRAGMA of one connection) for as long as the guard lives;
// the value it had comes back after, also when the work failed. A PRAGMA takes no bound
// values: `pragma` and `value` are the program's own words, never typed or read from a file.
class EngineSettingForAWhile
{
public:
    EngineSettingForAWhile(QSqlDatabase db, const QString &pragma, const QString &value);
    ~EngineSettingForAWhile();
    EngineSettingForAWhile(const EngineSettingForAWhile &) = delete;
    EngineSettingForAWhile &operator=(const EngineSettingForAWhile &) = delete;

private:
    QSqlDatabase m_db;
    QString m_pragma;
    QString m_previous;
};

} // namespace lectora
