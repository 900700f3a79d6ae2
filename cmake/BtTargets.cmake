# Targets of benchtest: one static library of the JUCE modules (compiled once per build folder),
# the framework library with its precompiled header, its test executable and the benchmarks.
# The warnings, sanitizers, debug information, unity batches and linker of QbTargets.cmake apply
# here as well; nothing here changes the player's targets.

# The configuration of the JUCE modules. Every source that includes a JUCE header must see the
# same values, so they are public definitions of bt_juce.
set(BT_JUCE_DEFINITIONS
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=1
  DONT_SET_USING_JUCE_NAMESPACE=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_USE_CURL=0
  JUCE_WEB_BROWSER=0
  JUCE_MODAL_LOOPS_PERMITTED=1
  # Assertion lines are written to the JUCE logger in every build type; the framework reports
  # its own failed checks the same way.
  JUCE_LOG_ASSERTIONS=1)

set(BT_JUCE_MODULES juce_core juce_events juce_data_structures juce_graphics juce_gui_basics)

# bt_add_juce_library(): the static library bt_juce of the JUCE modules from Debian's
# juce-modules-source (find_package(JUCE), sources under /usr/share/juce/modules). Debian's
# modules use the system's zlib, libpng and libjpeg instead of their embedded copies.
function(bt_add_juce_library)
  if(TARGET bt_juce)
    return()
  endif()
  qb_use_dependency(JUCE)
  foreach(dep PNG JPEG ZLIB Freetype)
    qb_use_dependency(${dep})
  endforeach()
  set(modules "")
  foreach(m ${BT_JUCE_MODULES})
    list(APPEND modules juce::${m})
  endforeach()
  add_library(bt_juce STATIC)
  # The module sources are unity files of their own; the build compiles them as they are.
  set_target_properties(bt_juce PROPERTIES UNITY_BUILD OFF AUTOMOC OFF AUTORCC OFF)
  target_link_libraries(bt_juce
    PRIVATE ${modules}
    PUBLIC qb::PNG qb::JPEG qb::ZLIB qb::Freetype Threads::Threads ${CMAKE_DL_LIBS} rt)
  target_compile_definitions(bt_juce
    PUBLIC ${BT_JUCE_DEFINITIONS}
    INTERFACE $<TARGET_PROPERTY:bt_juce,COMPILE_DEFINITIONS>)
  target_include_directories(bt_juce SYSTEM
    INTERFACE $<TARGET_PROPERTY:bt_juce,INCLUDE_DIRECTORIES>)
  # JUCE's own sources warn about much; they are not ours to fix.
  target_compile_options(bt_juce PRIVATE -w)
endfunction()

function(bt_apply_common target)
  target_compile_options(${target} PRIVATE ${QB_WARNINGS})
  target_include_directories(${target} PUBLIC
    "${PROJECT_SOURCE_DIR}/benchtest/NXFramework" "${PROJECT_SOURCE_DIR}/benchtest")
endfunction()

# Headers of the precompiled header of the framework library and of its tests.
set(BT_PCH_HEADERS
  <juce_gui_basics/juce_gui_basics.h>
  <algorithm> <atomic> <cstdint> <cstring> <functional> <map> <memory> <mutex> <set> <string>
  <vector>)

# bt_library(<name> SOURCES <files...> DEPS <targets...> [NO_PCH])
# The static library of one program folder of benchtest, compiled in unity batches with one
# precompiled header of its own (NO_PCH for a folder of a few small sources).
function(bt_library name)
  cmake_parse_arguments(A "NO_PCH" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF)
  bt_apply_common(${name})
  target_link_libraries(${name} PUBLIC ${A_DEPS} bt_juce Threads::Threads)
  if(NOT A_NO_PCH)
    target_precompile_headers(${name} PRIVATE ${BT_PCH_HEADERS})
  endif()
endfunction()

# bt_tests(<name> SOURCES <files...> DEPS <targets...> [LIBS <libraries...>] [NO_PCH])
# The one GoogleTest executable of a benchtest library, with the main() of bt_testsupport
# (benchtest/TestSupport). Registered with CTest test by test. NO_PCH for small executables,
# whose few sources would not repay a precompiled header of their own.
function(bt_tests name)
  cmake_parse_arguments(A "NO_PCH" "" "SOURCES;DEPS;LIBS" ${ARGN})
  if(NOT QB_BUILD_TESTS OR NOT A_SOURCES)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF)
  bt_apply_common(${name})
  target_compile_options(${name} PRIVATE ${QB_TEST_OPTIMIZATION})
  target_link_libraries(${name} PRIVATE ${A_DEPS} ${A_LIBS} bt_testsupport GTest::gtest GTest::gmock)
  if(NOT A_NO_PCH)
    target_precompile_headers(${name} PRIVATE ${BT_PCH_HEADERS} <gtest/gtest.h>)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300
               ENVIRONMENT "BT_TEST_TMP=${PROJECT_BINARY_DIR}/test-tmp")
endfunction()
