#pragma once

// Scripts the copies dialog of a title window for the tests.

#include "catalog/accession_number_dialogs.h"
#include "catalog/copies_dialog.h"
#include "test_tree.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>

#include <csignal>

namespace lectora::test {

// Queues the copies dialog adding `typed` through its number dialog, then its "确定". A
// single number keeps the adding loop going, which a cancelled number dialog ends.
inline void scriptCopies(ScriptedInteraction &ui, const QString &typed)
{
    ui.onDialog([](QDialog &dialog) {
        auto &copies = dynamic_cast<CopiesDialog &>(dialog);
        copies.BitBtn3->click();
        copies.BitBtn1->click();
        return int(QDialog::Accepted);
    });
    ui.onDialog([typed](QDialog &dialog) {
        auto &number = dynamic_cast<AccessionNumberDialog &>(dialog);
        number.Edit1->setText(typed);
        number.BitBtn1->click();
        return int(QDialog::Accepted);
    });
    if (!typed.contains(QLatin1Char('-'))) {
        ui.onDialog([](QDialog &dialog) {
            dynamic_cast<AccessionNumberDialog &>(dialog).BitBtn2->click();
            return int(QDialog::Rejected);
        });
    }
}

// Runs `testFunction` of this test program as a process of its own over the tree at
// `root` (handed over in the environment variable `treeVariable`), waits until it prints
// "copies written " and a record key, and kills it with SIGKILL there. Returns the key, or
// an empty text when the child never got that far or did not die of the kill.
inline QString killChildOnceItsCopiesAreWritten(
    const char *treeVariable, const QString &root, const QString &testFunction)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(treeVariable), root);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), { testFunction });
    if (!child.waitForStarted())
        return {};
    QByteArray said;
    while (!said.contains("copies written ") || !said.endsWith('\n')) {
        if (!child.waitForReadyRead(60000)) {
            qWarning("the child said only: %s", said.constData());
            return {};
        }
        said += child.readAllStandardOutput();
    }
    if (::kill(pid_t(child.processId()), SIGKILL) != 0 || !child.waitForFinished(30000)
        || child.exitStatus() != QProcess::CrashExit)
        return {};
    return QString::fromUtf8(said.mid(said.indexOf("copies written ") + 15).trimmed());
}

} // namespace lectora::test
