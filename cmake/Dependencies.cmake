# Every external dependency of QB24, benchtest, the tests and the benchmarks, found in one place,
# as Debian installs it (the package names are in scripts/install-deps.sh).
# Most are found right here; the heavy or rarely used ones are found the first time a target asks
# for them with qb_use_dependency(<name>).

# Imported targets are visible in every directory, whichever one found them first.
set(CMAKE_FIND_PACKAGE_TARGETS_GLOBAL ON)
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# Qt 5: object model, QML user interface, settings, resources, D-Bus, XML, concurrency.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Qml Quick Network Concurrent Test)
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)
# moc of a target needs no other target built first (no generated headers are shared), so the
# compilers need not wait for the libraries a target links.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# Tests and benchmarks.
find_package(GTest REQUIRED)
find_package(benchmark QUIET)

# Boost headers (lock-free queues, MSM, Spirit...); compiled Boost libraries come through
# qb_use_dependency(Boost).
find_package(Boost 1.74 REQUIRED)

# SQLite is compiled from its pinned amalgamation (cmake/QbSqlite3.cmake), not taken from Debian.
include(QbSqlite3)

# Table of the dependencies found on first use:
#   name            how it is found
#   QtWidgets       Qt5 Widgets
#   QtSql           Qt5 Sql
#   QtXml           Qt5 Xml
#   QtDBus          Qt5 DBus
#   QtQuickControls2 Qt5 QuickControls2
#   ThreadWeaver    KF5ThreadWeaver (CMake package)
#   SQLite3         qb_sqlite3, the pinned amalgamation (cmake/QbSqlite3.cmake)
#   TagLib          taglib (pkg-config)
#   FFmpeg          libavformat libavcodec libavutil libswresample (pkg-config)
#   FLAC            flac and flac++ (pkg-config)
#   Vorbis          vorbisfile vorbis ogg (pkg-config)
#   RtAudio         rtaudio (pkg-config)
#   Jack            jack (pkg-config)
#   ALSA            alsa (pkg-config)
#   Udev            libudev (pkg-config)
#   CURL            libcurl (pkg-config)
#   OpenSSL         OpenSSL (CMake module)
#   BoostLibs       Boost locale serialization filesystem system thread
#   ICU             icu-uc icu-i18n (pkg-config)
#   NlohmannJson    nlohmann_json (CMake package)
#   RubberBand      rubberband (pkg-config)
#   Aubio           aubio (pkg-config)
#   SndFile         sndfile (pkg-config)
#   JUCE            JUCE 7 module sources (CMake package)
#   Expat           expat (pkg-config)
#   PNG             libpng (pkg-config)
#   JPEG            libjpeg (pkg-config)
#   ZLIB            zlib (pkg-config)
#   Freetype        freetype2 (pkg-config)
#   DRM             libdrm (pkg-config)
#   Input           libinput (pkg-config)
#   XkbCommon       xkbcommon (pkg-config)
#   DBus1           dbus-1 (pkg-config)
#   UMockdev        umockdev-1.0 (pkg-config; tests: udev devices and events of a mock testbed)
#   X11             x11 (pkg-config; benchtest's tests act as a window manager would)
#   Ebur128         libebur128 (pkg-config): EBU R128 loudness of the offline analyzer
#   QmDsp           qm-dsp (headers and library; no pkg-config file): beats and key of the
#                   offline analyzer (GPL: linked only into the analyzer, never into QB24)
# Each defines the imported target qb::<name>.
function(qb_use_dependency name)
  if(TARGET qb::${name})
    return()
  endif()
  set(pc "")
  if(name STREQUAL "QtWidgets")
    find_package(Qt5 REQUIRED COMPONENTS Widgets)
    set(tgt Qt5::Widgets)
  elseif(name STREQUAL "QtSql")
    find_package(Qt5 REQUIRED COMPONENTS Sql)
    set(tgt Qt5::Sql)
  elseif(name STREQUAL "QtXml")
    find_package(Qt5 REQUIRED COMPONENTS Xml)
    set(tgt Qt5::Xml)
  elseif(name STREQUAL "QtDBus")
    find_package(Qt5 REQUIRED COMPONENTS DBus)
    set(tgt Qt5::DBus)
  elseif(name STREQUAL "QtQuickControls2")
    find_package(Qt5 REQUIRED COMPONENTS QuickControls2)
    set(tgt Qt5::QuickControls2)
  elseif(name STREQUAL "ThreadWeaver")
    find_package(KF5ThreadWeaver REQUIRED)
    set(tgt KF5::ThreadWeaver)
  elseif(name STREQUAL "OpenSSL")
    find_package(OpenSSL REQUIRED)
    set(tgt OpenSSL::SSL OpenSSL::Crypto)
  elseif(name STREQUAL "BoostLibs")
    find_package(Boost 1.74 REQUIRED COMPONENTS locale serialization filesystem system thread)
    set(tgt Boost::locale Boost::serialization Boost::filesystem Boost::system Boost::thread)
  elseif(name STREQUAL "NlohmannJson")
    find_package(nlohmann_json REQUIRED)
    set(tgt nlohmann_json::nlohmann_json)
  elseif(name STREQUAL "SQLite3")
    qb_add_sqlite_amalgamation()
    set(tgt qb_sqlite3)
  elseif(name STREQUAL "QmDsp")
    find_path(QB_QMDSP_INCLUDE qm-dsp/dsp/keydetection/GetKeyMode.h REQUIRED)
    find_library(QB_QMDSP_LIBRARY qm-dsp REQUIRED)
    add_library(qb_qmdsp INTERFACE IMPORTED GLOBAL)
    # The library's headers include each other relative to its own folder.
    target_include_directories(qb_qmdsp SYSTEM INTERFACE "${QB_QMDSP_INCLUDE}/qm-dsp")
    target_link_libraries(qb_qmdsp INTERFACE "${QB_QMDSP_LIBRARY}")
    set(tgt qb_qmdsp)
  elseif(name STREQUAL "JUCE")
    find_package(JUCE REQUIRED)
    set(tgt "")
  else()
    # name, then its pkg-config modules separated by "|" (a CMake list would flatten them).
    set(pcmap
      TagLib "taglib" FFmpeg "libavformat|libavcodec|libavutil|libswresample"
      FLAC "flac|flac++" Vorbis "vorbisfile|vorbis|ogg" RtAudio "rtaudio" Jack "jack" ALSA "alsa"
      Udev "libudev" CURL "libcurl" ICU "icu-uc|icu-i18n" RubberBand "rubberband" Aubio "aubio"
      SndFile "sndfile" Expat "expat" PNG "libpng" JPEG "libjpeg" ZLIB "zlib" Freetype "freetype2"
      DRM "libdrm" Input "libinput" XkbCommon "xkbcommon" DBus1 "dbus-1"
      UMockdev "umockdev-1.0" X11 "x11" Ebur128 "libebur128")
    list(FIND pcmap ${name} idx)
    if(idx EQUAL -1)
      message(FATAL_ERROR "qb_use_dependency: unknown dependency '${name}'")
    endif()
    math(EXPR idx "${idx} + 1")
    list(GET pcmap ${idx} pc)
    string(REPLACE "|" ";" pc "${pc}")
    pkg_check_modules(QBDEP_${name} REQUIRED IMPORTED_TARGET GLOBAL ${pc})
    set(tgt PkgConfig::QBDEP_${name})
  endif()
  add_library(qb::${name} INTERFACE IMPORTED GLOBAL)
  if(tgt)
    target_link_libraries(qb::${name} INTERFACE ${tgt})
  endif()
endfunction()
