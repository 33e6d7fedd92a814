# lld links the program and the test programs in about half the CPU time of the system
# linker (each test program carries the subsystem libraries with their debug info).
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" LECTORA_HAVE_LLD)
if(LECTORA_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
# A program records only the shared libraries it calls. Every target is given all the Qt
# modules of the shared precompiled header (the test library among them); without this
# the program would load the unused ones at each start.
add_link_options(LINKER:--as-needed)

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
set(_pch_headers <QtCore> <QtGui> <QtWidgets> <QtSql> <QtPrintSupport> <QtTest>
  <algorithm> <functional> <memory> <optional> <vector>)
target_precompile_headers(lectora_pch PRIVATE ${_pch_headers})

# A test program's own code is set-up and checks; what it tests lives in the libraries,
# built as shipped. Unoptimised, a test program compiles in about 60% of the time. Its
# header must be made the same way (the optimiser's macros differ), so tests have their own.
set(LECTORA_TEST_OPTIMISATION -O0)
add_library(lectora_test_pch OBJECT ${PROJECT_BINARY_DIR}/lectora_pch.cpp)
target_link_libraries(lectora_test_pch PUBLIC
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport Qt6::Svg Qt6::Test)
target_compile_options(lectora_test_pch PRIVATE ${LECTORA_TEST_OPTIMISATION})
# Its QTEST_MAIN runs every test program in the program's application object (see there).
target_precompile_headers(lectora_test_pch PRIVATE ${_pch_headers}
  ${PROJECT_SOURCE_DIR}/tests/support/program_test_main.h)

# Gives <target> the shared precompiled header (and the headers it was made from);
# TEST: the one for test programs.
function(lectora_use_pch target)
  if(ARGV1 STREQUAL "TEST")
    target_precompile_headers(${target} REUSE_FROM lectora_test_pch)
    target_compile_options(${target} PRIVATE ${LECTORA_TEST_OPTIMISATION})
  else()
    target_precompile_headers(${target} REUSE_FROM lectora_pch)
  endif()
  target_link_libraries(${target} PRIVATE
    Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport Qt6::Svg Qt6::Test)
endfunction()

# A subsystem's sources compile a batch at a time (a unity build): the Qt templates and
# inline code they share are compiled once a batch instead of once a file, which halves
# the libraries' build time. Names private to a file (anonymous namespaces) must
# therefore be unique within its subsystem. Turn it off for quick incremental rebuilds
# of one file: -DLECTORA_UNITY_BUILD=OFF.
option(LECTORA_UNITY_BUILD "Compile each subsystem library in batches" ON)

# moc reads a header on its own: the Qt keywords are its own, and the outputs are the same
# byte for byte. Given the include folders it follows every include into the Qt headers,
# about a second a header, which was most of the libraries' build time. The automatic moc
# step always passes them, so it runs moc through this wrapper, which drops them.
get_target_property(LECTORA_MOC Qt6::moc IMPORTED_LOCATION)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/moc_config/moc_alone @ONLY CONTENT [[#!/bin/sh
for a in "$@"; do
  shift
  case $a in
  -I*) ;;
  *) set -- "$@" "$a" ;;
  esac
done
exec "@LECTORA_MOC@" "$@"
]])
file(COPY ${PROJECT_BINARY_DIR}/moc_config/moc_alone DESTINATION ${PROJECT_BINARY_DIR}
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
set(LECTORA_MOC_ALONE ${PROJECT_BINARY_DIR}/moc_alone)

# The automatic moc step for <target>, without the include folders.
function(lectora_automoc target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOMOC_EXECUTABLE ${LECTORA_MOC_ALONE})
endfunction()

# One static library per subsystem, its sources found in its folder.
function(lectora_subsystem_library name dir)
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.h)
  list(FILTER _sources EXCLUDE REGEX "/(tools|icreader_lib)/")
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  lectora_use_pch(${name})
  lectora_automoc(${name})
  set_target_properties(${name} PROPERTIES
    UNITY_BUILD ${LECTORA_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 16)
endfunction()

# A test program is one source whose test classes it runs; its moc output is generated
# for it alone (without include folders, as above), without the automatic moc step, which
# only the libraries take (it would scan the file and compile an empty moc file besides).
function(lectora_test_program target src)
  add_executable(${target} ${src})
  get_filename_component(_name ${src} NAME_WE)
  set(_moc ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc/${_name}.moc)
  qt_generate_moc(${src} ${_moc})
  target_sources(${target} PRIVATE ${_moc})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
  lectora_use_pch(${target} TEST)
endfunction()
