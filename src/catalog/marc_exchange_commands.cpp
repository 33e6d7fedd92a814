#include "marc_exchange_commands.h"

#include "platform/database_error.h"
#include "platform/interaction.h"
#include "shell/app_state.h"
#include "shell/guarded_action.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>

namespace lectora {

std::optional<MarcExportResult> runMarcExport(QWidget *parent, QSqlDatabase db,
    const QStringList &keys, const Clock &clock, const QString &logDir)
{
    const QString chosen
        = Interaction::current().appendFile(parent, QString(), QString(), kMarcExportFilter);
    if (chosen.isEmpty())
        return std::nullopt;
    // The records go after what an existing file holds: the operator is asked that, of
    // the file they go into (".mrc" may have been added to the name typed).
    const QString fileName = marcExportFileName(chosen);
    if (QFileInfo::exists(fileName)
        && !askYesNo(parent, marcExtendQuestion(fileName), MessageIcon::Question, true))
        return std::nullopt;

    std::optional<MarcExportResult> result;
    runAction(parent, [&] {
        try {
            result = exportCatalogRecords(
                db, fileName, keys, clock, [](int) { QCoreApplication::processEvents(); });
        } catch (const MarcFileError &e) {
            // The file, not the library, failed: the system's own text says which.
            showMessage(parent, e.text(), MessageIcon::Error);
        }
    });
    if (!result)
        return std::nullopt;
    // Records too long for the exchange format are not written, and records with
    // characters outside GBK are written in a form a GBK reader loses: the operator must
    // know, and the log keeps it.
    QString refused = marcRefusedMessage(*result);
    if (!result->log.isEmpty()) {
        try {
            refused += QStringLiteral("\n详细情况见 ") + appendMarcLog(logDir, result->log, clock);
        } catch (const MarcFileError &e) {
            refused += QLatin1Char('\n') + e.text();
        }
    }
    if (!refused.isEmpty())
        showMessage(parent, refused, MessageIcon::Warning);
    return result;
}

std::optional<MarcImportResult> runMarcImport(QWidget *parent, QSqlDatabase db,
    const AppState &state, const Clock &clock, QLabel *statusPanel)
{
    const QString fileName = Interaction::current().openFile(parent, QString(), QString(), {});
    if (fileName.isEmpty()) {
        showMessage(parent, kMsgChooseMarcFile, MessageIcon::Error);
        return std::nullopt;
    }

    const auto progress = [statusPanel](int line) {
        if (statusPanel)
            statusPanel->setText(marcImportStatusText(line));
        QCoreApplication::processEvents();
    };
    MarcImportResult result;
    QString failure;
    try {
        result = importMarcFile(db, fileName, state, clock, progress, parent);
    } catch (const MarcFileError &e) {
        failure = e.text();
    } catch (const DbError &e) {
        failure = marcImportRolledBackMessage(e.text());
    }
    // The count of the last line read means nothing once the import has ended.
    if (statusPanel)
        statusPanel->clear();
    // Every record passed over or refused is named in the log, whatever ended the run.
    QString logFile;
    if (!result.log.isEmpty()) {
        try {
            logFile = appendMarcLog(state.TempDir, result.log, clock);
        } catch (const MarcFileError &e) {
            failure = failure.isEmpty() ? e.text() : failure + QLatin1Char('\n') + e.text();
        }
    }
    // The completion notice comes also after a failure, the failure's own text after it.
    showMessage(parent, marcImportDoneMessage(result, logFile), MessageIcon::Information);
    if (!failure.isEmpty()) {
        showMessage(parent, failure, MessageIcon::Error);
        return std::nullopt;
    }
    return result;
}

} // namespace lectora
