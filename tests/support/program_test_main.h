#pragma once

// Part of the tests' precompiled header, so every test program sees it: QTEST_MAIN runs
// the tests in the program's own application object, whose last resort for a failure
// that escaped an event handler fails the test instead of telling a message box.
// A test program with a main() of its own makes the same two calls.

#include <QApplication>
#include <QObject>
#include <QtTest>

#include "outside_tools.h"

#include <memory>

namespace lectora::test {

// The program's application object, its last resort failing the test that runs.
std::unique_ptr<QApplication> makeProgramApplication(int &argc, char **argv);

// QTest::qExec(); a failure that reached the last resort at any time (also outside a
// test function) makes the run fail; a run that recorded a reason to skip (outside_tools.h)
// and did not fail ends with the status ctest reads as skipped.
int runTests(QObject *tests, int argc, char **argv);

} // namespace lectora::test

#undef QTEST_MAIN
#define QTEST_MAIN(TestObject)                                                                     \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        const auto application = lectora::test::makeProgramApplication(argc, argv);                \
        TestObject tc;                                                                             \
        return lectora::test::runTests(&tc, argc, argv);                                           \
    }

// The same for a test program without a GUI: its run ends as runTests() decides.
#undef QTEST_GUILESS_MAIN
#define QTEST_GUILESS_MAIN(TestObject)                                                             \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QCoreApplication application(argc, argv);                                                  \
        TestObject tc;                                                                             \
        return lectora::test::runTests(&tc, argc, argv);                                           \
    }
