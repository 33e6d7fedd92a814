/*
 * Builds a throwaway installation tree for tests and stands in for the program's clock and
 * prompts. TestTree makes the folders and table password and can make the library database;
 * openAsSuperUser opens the connections, and the destructor closes them. FixedClock and
 * ScriptedInteraction install themselves when made and uninstall when destroyed, so each must
 * outlive the code it serves; ScriptedInteraction answers from queues filled before the call and
 * fails the running test when a queue is empty.
 */
#include "test_tree.h"

#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/icreader/card_reader_calls.h"
#include "platform/library_database.h"
#include "platform/paths.h"
#include "platform/sql_query.h"
#include "platform/table_password.h"
#include "test_paths.h"

#include <QDialog>
#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

namespace lectora::test {

TestTree::TestTree(bool makeLibrary)
{
    // Every path below is built on this root, which ends with a slash, inside the temporary
    // folder.
    m_root = m_dir.path() + QStringLiteral("/LIB/");
    QDir root;
    for (const char *sub : { "BIN", "userDB", "SAMPDATA", "syspub", "temp", "photo", "help" })
        root.mkpath(m_root + QString::fromLatin1(sub));
    // The same password is given to createLibraryDatabase, so the database made here and the
    // syspub file agree.
    writeTablePassword(m_root + QStringLiteral("syspub/"), QStringLiteral("test-table-password"));
    TDtsgData::deriveDirectories(m_state, programDir());
    // The card-reader libraries are built beside the program, not beside the tests.
    setCardReaderLibraryFolder(buildDir() + QStringLiteral("/bin"));
    if (makeLibrary)
        makeLibraryDatabase();
}

// The body runs before members are destroyed, so the log and databases close while the temporary
// folder still exists.
TestTree::~TestTree()
{
    m_data.closeActivityLog();
    m_data.closeDatabases();
    m_data.lock().release();
}

void TestTree::makeLibraryDatabase(bool sample)
{
    const QString dir
        = sample ? m_root + QStringLiteral("SAMPDATA/") : m_root + QStringLiteral("userDB/");
    const QString connection = QStringLiteral("test-make-library");
    {
        QSqlDatabase db = openDatabaseFile(connection, tsgFile(dir), true);
        createLibraryDatabase(db, QStringLiteral("test-table-password"));
    }
    closeDatabase(connection);
}

void TestTree::openAsSuperUser()
{
    m_data.openDatabases(m_state);
    m_state.OperatorCode = QStringLiteral("SYS");
    m_state.OperatorName = QStringLiteral("系统管理员");
    m_state.IsSuperUser = true;
    m_state.LoginOk = true;
}

void insertRows(QSqlDatabase db, const QString &table, const QStringList &fields,
    const QList<QVariantList> &rows)
{
    // One placeholder per field; each row's values bind to them in order, so a row must hold as
    // many values as there are fields.
    QStringList marks;
    for (int i = 0; i < fields.size(); ++i)
        marks << QStringLiteral("?");
    for (const QVariantList &row : rows)
        execSql(db,
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, fields.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
            row);
}

void checkpointIntoFile(QSqlDatabase db)
{
    // The library's background checkpointer runs a checkpoint of its own every second;
    // while it does, the engine turns this one away without an error, its first column 1.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        QSqlQuery result = execSql(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        if (result.next() && result.value(0).toInt() == 0)
            return;
        // Up to 1000 tries 10 ms apart, about ten seconds of waiting, before giving up.
        QThread::msleep(10);
    }
    throw DbError(EngineError::Locked,
        QStringLiteral("%1: the write-ahead log stays in use").arg(db.databaseName()));
}

FixedClock::FixedClock(const QDateTime &utc)
    : m_now(utc)
{
    Clock::install(this);
}

FixedClock::~FixedClock()
{
    Clock::install(nullptr);
}

ScriptedInteraction::ScriptedInteraction()
{
    Interaction::install(this);
}

ScriptedInteraction::~ScriptedInteraction()
{
    Interaction::install(nullptr);
}

QStringList ScriptedInteraction::texts() const
{
    QStringList result;
    for (const Prompt &p : m_prompts)
        result << p.text;
    return result;
}

QMessageBox::StandardButton ScriptedInteraction::message(QWidget *parent, const QString &title,
    const QString &text, MessageIcon icon, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton)
{
    // Each prompt is recorded before it is answered, so an unexpected one also shows in prompts().
    m_prompts << Prompt { title, text, icon, parent, buttons };
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    // With no queued answer, only a plain message (Ok or no buttons) gets Ok; a question fails the
    // test and is answered Cancel.
    if (buttons == QMessageBox::Ok || buttons == QMessageBox::NoButton)
        return QMessageBox::Ok;
    QTest::qFail(
        qPrintable(QStringLiteral("unexpected question: %1").arg(text)), __FILE__, __LINE__);
    return QMessageBox::Cancel;
}

QString ScriptedInteraction::openFile(
    QWidget *, const QString &caption, const QString &, const QString &)
{
    if (m_files.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected file dialog: %1").arg(caption)),
            __FILE__, __LINE__);
        return {};
    }
    // Paths are handed out in queue order; saveFile draws from this same queue.
    return m_files.takeFirst();
}

QString ScriptedInteraction::saveFile(
    QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return openFile(parent, caption, dir, filter);
}

int ScriptedInteraction::exec(QDialog &dialog)
{
    if (m_dialogs.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected dialog: %1").arg(dialog.objectName())),
            __FILE__, __LINE__);
        return QDialog::Rejected;
    }
    // The handler's return becomes the dialog's result, so code reading dialog.result() afterwards
    // sees it as after a real run.
    const int result = m_dialogs.takeFirst()(dialog);
    dialog.setResult(result);
    return result;
}

void ScriptedInteraction::printToPdf(const QString &file, bool *sawPrintDialog)
{
    onDialog([file, sawPrintDialog](QDialog &dialog) {
        auto *print = qobject_cast<QPrintDialog *>(&dialog);
        *sawPrintDialog = print != nullptr;
        if (!print)
            return int(QDialog::Rejected);
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(file);
        return int(QDialog::Accepted);
    });
}

} // namespace lectora::test
