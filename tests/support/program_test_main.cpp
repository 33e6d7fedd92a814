#include "program_test_main.h"

#include "outside_tools.h"

#include "shell/enter_moves_focus.h"
#include "shell/startup.h"

#include <cstdio>

namespace lectora::test {

namespace {

int escapedFailures = 0;

} // namespace

std::unique_ptr<QApplication> makeProgramApplication(int &argc, char **argv)
{
    auto application = std::make_unique<LectoraApplication>(argc, argv);
    application->setAttribute(Qt::AA_Use96Dpi, true);
    // The keys work as in the program: Enter presses a focused button, a dialog opens on
    // its first field.
    installKeyboardRules();
    setUncaughtFailureHook([](const QString &what) {
        ++escapedFailures;
        const QByteArray message
            = "a failure escaped the guarded path to the last resort: " + what.toUtf8();
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    });
    return application;
}

int runTests(QObject *tests, int argc, char **argv)
{
    const int status = QTest::qExec(tests, argc, argv);
    if (escapedFailures != 0) {
        std::fprintf(
            stderr, "%d failure(s) reached the last resort of the event loop\n", escapedFailures);
        return status != 0 ? status : 1;
    }
    // A failure is told as a failure; a run that passed all it could, but could not do
    // all it is for, is told as skipped, never as passed.
    if (status != 0 || recordedSkips().isEmpty())
        return status;
    for (const QString &reason : recordedSkips())
        std::printf("SKIPPED: %s\n", qPrintable(reason));
    std::fflush(stdout);
    return kSkippedExitCode;
}

} // namespace lectora::test
