# lld links the program and the test programs in about half the CPU time of the system
# linker (each test program carries the subsystem libraries with their debug info).
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" LECTORA_HAVE_LLD)
if(LECTORA_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Qt's test library defines each target's own folders (for QFINDTESTDATA, which nothing
# here uses); they would make one precompiled header unusable across targets.
get_target_property(_test_defs Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER _test_defs EXCLUDE REGEX "^QT_TESTCASE_")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${_test_defs}")

# One precompiled header serves every library, program and test: the Qt headers are
# parsed once per build instead of once per file, which is most of a file's compile time.
# With clang the header is loaded lazily, so it costs little where a file uses little.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/lectora_pch.cpp CONTENT "// precompiled header host\n")
add_library(lectora_pch OBJECT ${PROJECT_BINARY_DIR}/lectora_pch.cpp)
target_link_libraries(lectora_pch PUBLIC
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport Qt6::Svg Qt6::Test)
target_precompile_headers(lectora_pch PRIVATE
  <QtCore> <QtGui> <QtWidgets> <QtSql> <QtPrintSupport> <QtTest>
  <algorithm> <functional> <memory> <optional> <vector>)

# Gives <target> the shared precompiled header (and the headers it was made from).
function(lectora_use_pch target)
  target_precompile_headers(${target} REUSE_FROM lectora_pch)
  target_link_libraries(${target} PRIVATE
    Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport Qt6::Svg Qt6::Test)
endfunction()

# One static library per subsystem, its sources found in its folder.
function(lectora_subsystem_library name dir)
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.h)
  list(FILTER _sources EXCLUDE REGEX "/(tools|icreader_lib)/")
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  lectora_use_pch(${name})
endfunction()
