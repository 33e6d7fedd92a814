/*
 * Rebuilds one table at start-up on a connection of its own: it opens the library, keeps a safety
 * copy of it, then runs the data reorganisation for that table. Either the result or a caught
 * DbError or OperatorError becomes the outcome text, and the connection is closed in every case.
 */
#include "maintenance/start_mend.h"

#include "maintenance/data_reorganisation.h"
#include "maintenance/table_files.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/operator_error.h"

#include <QFileInfo>

namespace lectora::maintenance {

QString startMendSafetyCopy(const QString &dataDir)
{
    // dataDir is joined as it stands, with no separator added.
    return dataDir + QStringLiteral("tsg.sqlite.before-mend");
}

WindowRegistry::MendOutcome mendTableAtStart(const QString &dataDir, const QString &table)
{
    const QString library = tsgFile(dataDir);
    const QString safetyCopy = startMendSafetyCopy(dataDir);
    const QString connection = QStringLiteral("lectora-start-mend");
    WindowRegistry::MendOutcome outcome;
    bool copied = false;
    try {
        QSqlDatabase db = openDatabaseFile(connection, library, false);
        keepSafetyCopy(db, safetyCopy);
        // Set only once keepSafetyCopy has returned, so the text names the copy only when one was
        // written.
        copied = true;
        DataReorganisation reorganisation(db);
        outcome.ok = reorganisation.run(table);
        if (outcome.ok)
            outcome.text = QStringLiteral("表 %1 已重建，它的索引完好，数据库文件检查无误。"
                                          "重建前的数据库文件留作安全副本 %2。")
                               .arg(table, safetyCopy);
        else
            outcome.text = QStringLiteral("表 %1 没有重建好：\n%2")
                               .arg(table, reorganisation.log().join(QLatin1Char('\n')));
    } catch (const DbError &error) {
        outcome.text = QStringLiteral("表 %1 没有重建：%2").arg(table, error.text());
    } catch (const OperatorError &error) {
        outcome.text = QStringLiteral("表 %1 没有重建：%2").arg(table, error.text());
    }
    // Runs after `db` has left scope inside the try, on success and after a caught error alike.
    closeDatabase(connection);
    if (!outcome.ok && copied)
        outcome.text += QStringLiteral("\n重建前的数据库文件在安全副本 %1 中。").arg(safetyCopy);
    return outcome;
}

} // namespace lectora::maintenance
