#pragma once

#include <QString>

namespace lectora::test {

// The folders of the build and of the sources the tests were built from, fixed at
// configure time: a test program finds the programs, card-reader libraries and committed
// files it needs the same way under ctest and run on its own.
QString buildDir();
QString sourceDir();

} // namespace lectora::test
