# Helper functions for the project's targets: one static library per source folder, one test
# executable per folder, precompiled Qt headers, warnings and sanitizers in one place.

set(QB_WARNINGS -Wall -Wextra -Wno-unused-parameter)

set(QB_SANITIZER_FLAGS "")
if(QB_SANITIZE)
  set(QB_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(QB_TSAN)
  set(QB_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(QB_SANITIZER_FLAGS)
  add_compile_options(${QB_SANITIZER_FLAGS})
  add_link_options(${QB_SANITIZER_FLAGS})
endif()

# Heavy Qt headers most sources include, compiled once per target.
set(QB_QT_PCH
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QHash>
  <QtCore/QMap> <QtCore/QVector> <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonDocument>
  <QtCore/QLoggingCategory> <QtCore/QMetaType> <QtCore/QPointer>
  <atomic> <functional> <memory> <mutex> <string> <vector>)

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
    target_precompile_headers(${name} PRIVATE ${QB_QT_PCH})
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
  if(A_GUI)
    set(main qb_testmain_gui)
  else()
    set(main qb_testmain)
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS} ${main} qb_testsupport Qt5::Test GTest::gtest GTest::gmock)
  target_precompile_headers(${name} PRIVATE ${QB_QT_PCH} <gtest/gtest.h>)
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
