# Helper functions for the project's targets: one static library per source folder, one test
# executable per folder, unity batches, one shared precompiled header, warnings, debug
# information, linker and sanitizers in one place.

set(QB_WARNINGS -Wall -Wextra -Wno-unused-parameter -Winvalid-pch)
# Every source compiles with -pthread (_REENTRANT), as some pkg-config packages ask for it: one
# precompiled header then fits every target.
add_compile_options(-pthread)

option(QB_UNITY "Compile the sources of each target in unity batches" ON)
set(QB_UNITY_BATCH 12 CACHE STRING "Sources per unity batch")
set(QB_DEBUG_INFO "lines" CACHE STRING "Debug information: lines (line tables, -g1), full (-g) or none")
set_property(CACHE QB_DEBUG_INFO PROPERTY STRINGS lines full none)

set(QB_SANITIZER_FLAGS "")
if(QB_SANITIZE)
  # UBSan's vptr check instruments every member access through a polymorphic pointer: it makes
  # the sanitizer pass compile about a quarter slower, and AddressSanitizer already reports the
  # use of a freed object it mostly catches.
  set(QB_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
elseif(QB_TSAN)
  set(QB_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(QB_FUZZ)
  # Everything is instrumented for coverage; only the fuzz targets link libFuzzer's main.
  set(QB_SANITIZER_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr
                         -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
endif()
if(QB_SANITIZER_FLAGS)
  add_compile_options(${QB_SANITIZER_FLAGS})
  add_link_options(${QB_SANITIZER_FLAGS})
  # The sanitizer pass runs the same tests; light optimisation makes them run faster and keeps
  # stack traces readable.
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_compile_options(-O1)
  endif()
endif()

# Debug information: the line tables are what stack traces, sanitizer reports and profilers read;
# full debug information is several times larger and slower to write and link.
if(CMAKE_BUILD_TYPE MATCHES "Debug|RelWithDebInfo")
  if(QB_DEBUG_INFO STREQUAL "lines")
    add_compile_options(-g1)
  elseif(QB_DEBUG_INFO STREQUAL "none")
    add_compile_options(-g0)
  endif()
endif()
# Paths inside the objects are relative to the checkout, so a clone in another folder reuses the
# compiler cache and a debugger still finds the sources from the checkout.
add_compile_options(-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=. -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)

# mold links the many test executables several times faster than the default linker.
find_program(QB_MOLD mold)
if(QB_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Test code is compiled with less optimisation than the code it tests: it runs little and its
# GoogleTest macros are costly to optimise. The sanitizer pass does not optimise it at all.
if(QB_SANITIZER_FLAGS)
  set(QB_TEST_OPTIMIZATION -O0)
elseif(CMAKE_BUILD_TYPE MATCHES "Release|RelWithDebInfo")
  set(QB_TEST_OPTIMIZATION -O1)
else()
  set(QB_TEST_OPTIMIZATION "")
endif()

if(QB_UNITY)
  # Test fixtures in anonymous namespaces are bases of the test classes; GCC warns about that
  # whenever the source is included, as a unity batch includes every source.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND QB_WARNINGS -Wno-subobject-linkage)
  endif()
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${QB_UNITY_BATCH})
endif()

# Heavy Qt headers most sources include, compiled once for all libraries (qb_pch) and once for all
# test executables (qb_test_pch, with GoogleTest); every other target reuses them.
set(QB_QT_PCH
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QHash>
  <QtCore/QMap> <QtCore/QVector> <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonDocument>
  <QtCore/QLoggingCategory> <QtCore/QMetaType> <QtCore/QPointer>
  <atomic> <functional> <memory> <mutex> <string> <vector>)

# The targets that own the shared precompiled headers. A target reusing one compiles with the
# same options; the definitions of the Qt modules may differ, as no header of the precompiled set
# reads them (-Winvalid-pch tells when a header stops being usable).
function(qb_add_shared_pch)
  set(dir "${PROJECT_BINARY_DIR}/qb_pch")
  file(WRITE "${dir}/qb_pch.cpp.in" "// Owner of the shared precompiled header.\n")
  configure_file("${dir}/qb_pch.cpp.in" "${dir}/qb_pch.cpp" COPYONLY)
  add_library(qb_pch STATIC "${dir}/qb_pch.cpp")
  set_target_properties(qb_pch PROPERTIES UNITY_BUILD OFF)
  target_compile_options(qb_pch PRIVATE ${QB_WARNINGS})
  target_link_libraries(qb_pch PUBLIC Qt5::Core Threads::Threads)
  target_precompile_headers(qb_pch PRIVATE ${QB_QT_PCH})
  if(QB_BUILD_TESTS)
    file(WRITE "${dir}/qb_test_pch.cpp.in" "// Owner of the tests' shared precompiled header.\nint main() { return 0; }\n")
    configure_file("${dir}/qb_test_pch.cpp.in" "${dir}/qb_test_pch.cpp" COPYONLY)
    add_executable(qb_test_pch "${dir}/qb_test_pch.cpp")
    set_target_properties(qb_test_pch PROPERTIES UNITY_BUILD OFF)
    target_compile_options(qb_test_pch PRIVATE ${QB_WARNINGS} ${QB_TEST_OPTIMIZATION})
    target_link_libraries(qb_test_pch PRIVATE Qt5::Core GTest::gtest GTest::gmock Threads::Threads)
    target_precompile_headers(qb_test_pch PRIVATE ${QB_QT_PCH} <gtest/gtest.h>)
  endif()
endfunction()

function(qb_apply_common target)
  target_compile_options(${target} PRIVATE ${QB_WARNINGS})
  target_include_directories(${target} PUBLIC
    "${PROJECT_SOURCE_DIR}/qb24" "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
endfunction()

# qb_library(<name> SOURCES <files...> [DEPS <targets...>] [NO_PCH])
# A static library of one source folder. Does nothing when SOURCES has no .cpp file yet.
function(qb_library name)
  cmake_parse_arguments(A "NO_PCH" "" "SOURCES;DEPS" ${ARGN})
  set(cpp ${A_SOURCES})
  list(FILTER cpp INCLUDE REGEX "\\.(cpp|qrc)$")
  if(NOT cpp)
    message(STATUS "qb_library: ${name} has no sources yet, skipped")
    return()
  endif()
  set(deps "")
  foreach(dep ${A_DEPS})
    if(TARGET ${dep} OR dep MATCHES "::")
      list(APPEND deps ${dep})
    else()
      message(STATUS "qb_library: ${name}: ${dep} does not exist yet")
    endif()
  endforeach()
  add_library(${name} STATIC ${A_SOURCES})
  qb_apply_common(${name})
  target_link_libraries(${name} PUBLIC ${deps} Qt5::Core Threads::Threads)
  if(NOT A_NO_PCH)
    target_precompile_headers(${name} REUSE_FROM qb_pch)
  endif()
endfunction()

# qb_tests(<name> SOURCES <files...> DEPS <targets...> [GUI])
# One GoogleTest executable of a folder, registered with CTest. Its main() creates a
# QCoreApplication, or with GUI a QGuiApplication on the offscreen platform.
function(qb_tests name)
  cmake_parse_arguments(A "GUI" "" "SOURCES;DEPS" ${ARGN})
  if(NOT QB_BUILD_TESTS OR NOT A_SOURCES)
    return()
  endif()
  foreach(dep ${A_DEPS})
    if(NOT TARGET ${dep} AND NOT dep MATCHES "::")
      message(STATUS "qb_tests: ${name} waits for ${dep}, skipped")
      return()
    endif()
  endforeach()
  add_executable(${name} ${A_SOURCES})
  qb_apply_common(${name})
  target_compile_options(${name} PRIVATE ${QB_TEST_OPTIMIZATION})
  if(A_GUI)
    set(main qb_testmain_gui)
  else()
    set(main qb_testmain)
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS} ${main} qb_testsupport Qt5::Test GTest::gtest GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM qb_test_pch)
  # Each test runs with a private /dev/shm where the machine allows it, so tests with JACK
  # servers of their own may run side by side.
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/testsupport/with-private-shm.sh")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300
               ENVIRONMENT "QB_TEST_TMP=${PROJECT_BINARY_DIR}/test-tmp")
endfunction()

# qb_bench_sources(<files...>) adds benchmark sources to the one benchmark executable.
function(qb_bench_sources)
  set_property(GLOBAL APPEND PROPERTY QB_BENCH_SOURCES ${ARGN})
endfunction()
