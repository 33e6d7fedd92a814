#pragma once

// A test that cannot do what it is for must not be counted as passed. QtTest's QSKIP alone
// ends the program with status 0, which ctest reads as a pass; so every reason to skip is
// recorded here, and runTests() ends a program that recorded one with the status ctest
// reads as skipped (SKIP_RETURN_CODE of every test in tests/CMakeLists.txt). An outside
// tool that is not installed is a reason to skip (scripts/bootstrap installs them all);
// one of our own programs that is not built is a build fault, and fails.

#include <QString>
#include <QStringList>
#include <QtTest>

#include <initializer_list>

namespace lectora::test {

// The status ctest reads as "skipped".
inline constexpr int kSkippedExitCode = 77;

// The path of the outside tool `name` found on PATH (python3: the system's); empty, with
// the run recorded as skipped for want of it, when it is not installed.
QString outsideTool(const QString &name);
// The tools of `names` that are not installed, as the line the run is skipped with
// ("pdftotext is not installed"); empty when all are there. Each missing one is recorded.
QString missingTools(std::initializer_list<const char *> names);
// Empty when python3 imports `module` (python3-dbf's "dbf" ...); else the line the run is
// skipped with, recorded, naming python3 or the module.
QString missingPythonModule(const QString &module);
// Records that the run could not do what it is for, and why.
void recordSkip(const QString &reason);
// What was recorded, in order.
QStringList recordedSkips();

// Our own program `name` (lectora, lectora-iccard ...) in the build's program folder.
QString builtProgram(const QString &name);
// The failure text for one of our programs that is not built.
QString notBuiltText(const QString &program);

} // namespace lectora::test

// Skips the test function, the run recorded as skipped, unless every outside tool named is
// installed: LECTORA_REQUIRE_TOOLS("pdftotext", "pdfinfo").
#define LECTORA_REQUIRE_TOOLS(...)                                                                 \
    do {                                                                                           \
        const QString lectoraMissing_ = lectora::test::missingTools({ __VA_ARGS__ });              \
        if (!lectoraMissing_.isEmpty())                                                            \
            QSKIP(qPrintable(lectoraMissing_));                                                    \
    } while (false)

// The same for a module of python3 (python3 itself included).
#define LECTORA_REQUIRE_PYTHON_MODULE(module)                                                      \
    do {                                                                                           \
        const QString lectoraMissing_                                                              \
            = lectora::test::missingPythonModule(QStringLiteral(module));                          \
        if (!lectoraMissing_.isEmpty())                                                            \
            QSKIP(qPrintable(lectoraMissing_));                                                    \
    } while (false)

// Skips the test function for `reason` (a QString), the run recorded as skipped: for what
// this machine lacks other than a tool (root's rights, a mountable file system).
#define LECTORA_SKIP(reason)                                                                       \
    do {                                                                                           \
        const QString lectoraReason_ = (reason);                                                   \
        lectora::test::recordSkip(lectoraReason_);                                                 \
        QSKIP(qPrintable(lectoraReason_));                                                         \
    } while (false)

// Fails the test function unless our own program at `path` is built.
#define LECTORA_REQUIRE_BUILT(path)                                                                \
    QVERIFY2(QFileInfo(path).isExecutable(), qPrintable(lectora::test::notBuiltText(path)))
