#pragma once

#include "platform/clock.h"
#include "platform/interaction.h"
#include "shell/app_state.h"
#include "shell/library_connections.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class QDialog;

namespace lectora::test {

// A temporary installation tree (BIN, userDB, SAMPDATA, syspub, temp, photo, help) with a
// library database made from the start data, the table password, and a state as after
// a login of the super user.
class TestTree
{
public:
    explicit TestTree(bool makeLibrary = true);
    ~TestTree();

    QString root() const { return m_root; }
    QString programDir() const { return m_root + QStringLiteral("BIN/"); }
    AppState &state() { return m_state; }
    TDtsgData &data() { return m_data; }
    QSqlDatabase db() const { return m_data.tsg(); }

    // Makes the library database in DataDir (or SAMPDATA when `sample`).
    void makeLibraryDatabase(bool sample = false);
    // Opens "TSG" and "TSGTMP" for the state's directories and logs the super user in.
    void openAsSuperUser();

private:
    QTemporaryDir m_dir;
    QString m_root;
    AppState m_state;
    TDtsgData m_data;
};

// Copies every change in the write-ahead log of `db` into its file and empties the log,
// for a test that then reads or damages the file itself. Throws DbError when it cannot.
void checkpointIntoFile(QSqlDatabase db);

// Adds `rows` to `table` of `db`, each row holding a value for each of `fields` in order.
void insertRows(QSqlDatabase db, const QString &table, const QStringList &fields,
    const QList<QVariantList> &rows);

// A clock that stands still at a given UTC moment; each tick read moves 1 ms on.
class FixedClock : public Clock
{
public:
    explicit FixedClock(const QDateTime &utc);
    ~FixedClock() override;
    QDateTime nowUtc() const override { return m_now; }
    qint64 msTick() const override { return ++m_tick; }
    void set(const QDateTime &utc) { m_now = utc; }

private:
    QDateTime m_now;
    mutable qint64 m_tick = 0;
};

// Records every prompt and answers from a queue; an unexpected prompt fails the test.
class ScriptedInteraction : public Interaction
{
public:
    struct Prompt
    {
        QString title;
        QString text;
        MessageIcon icon;
        QWidget *parent = nullptr; // the window it was asked over
        QMessageBox::StandardButtons buttons; // the buttons it was shown with
    };

    ScriptedInteraction();
    ~ScriptedInteraction() override;

    // Answers for the next questions, in order (Ok for a plain message by default).
    void answer(QMessageBox::StandardButton button) { m_answers << button; }
    // Fills a modal dialog before it "runs"; returns Accepted or Rejected.
    void onDialog(std::function<int(QDialog &)> handler) { m_dialogs << handler; }
    void fileAnswer(const QString &path) { m_files << path; }
    // Answers the next modal dialog, which should be the print dialog, with a PDF file of
    // that name; `sawPrintDialog` tells whether it was one.
    void printToPdf(const QString &file, bool *sawPrintDialog);

    QList<Prompt> prompts() const { return m_prompts; }
    QStringList texts() const;
    void clear() { m_prompts.clear(); }
    // The refusals heard so far.
    int beeps() const { return m_beeps; }

    QMessageBox::StandardButton message(QWidget *parent, const QString &title, const QString &text,
        MessageIcon icon, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton defaultButton) override;
    QString openFile(QWidget *parent, const QString &caption, const QString &dir,
        const QString &filter) override;
    QString saveFile(QWidget *parent, const QString &caption, const QString &dir,
        const QString &filter) override;
    int exec(QDialog &dialog) override;
    void beep() override { ++m_beeps; }

private:
    QList<Prompt> m_prompts;
    int m_beeps = 0;
    QList<QMessageBox::StandardButton> m_answers;
    QList<std::function<int(QDialog &)>> m_dialogs;
    QStringList m_files;
};

} // namespace lectora::test
