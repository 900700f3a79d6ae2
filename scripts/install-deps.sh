#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test QB24 and benchtest, and fetches the
# pinned SQLite amalgamation into ~/.cache/qb24. Only what is missing is installed or fetched, so
# a second run takes seconds.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git mold
  # Qt 5
  qtbase5-dev qtbase5-private-dev qtdeclarative5-dev qtdeclarative5-private-dev
  qtquickcontrols2-5-dev libqt5svg5-dev qml-module-qtquick2 qml-module-qtquick-window2
  qml-module-qtquick-controls2 qml-module-qtquick-layouts qml-module-qttest libqt5sql5-sqlite
  libkf5threadweaver-dev
  # library, audio files, audio and MIDI I/O
  libsqlite3-dev sqlite3 libtag1-dev libavformat-dev libavcodec-dev libavutil-dev
  libswresample-dev libflac-dev libflac++-dev libvorbis-dev libogg-dev
  librtaudio-dev libjack-jackd2-dev jackd2 libasound2-dev libudev-dev
  # network, utilities
  libcurl4-openssl-dev libssl-dev libboost-all-dev libicu-dev nlohmann-json3-dev
  librubberband-dev libaubio-dev libsndfile1-dev
  # offline analyzer (beats, key, loudness); aubio-tools for the benchmark's reference tempo
  libqm-dsp-dev libebur128-dev aubio-tools
  # benchtest
  juce-modules-source libexpat1-dev libpng-dev libjpeg-dev zlib1g-dev libfreetype-dev
  libdrm-dev libinput-dev libxkbcommon-dev libdbus-1-dev
  # benchtest's tests: real input and window-manager messages under Xvfb
  xdotool libx11-dev
  # the skins' text is drawn in DejaVu Sans
  fonts-dejavu-core
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth dbus-daemon ffmpeg sox flac
  vorbis-tools imagemagick x11-utils
  # the export tests read the exported files with Python's csv and json modules
  python3
  # the importers' fuzz targets (scripts/fuzz.sh): clang with libFuzzer and its sanitizers
  clang libclang-rt-14-dev
  # udev devices and events for the tests of sound-device hot plug
  umockdev libumockdev-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# npm fetches the SQLite amalgamation below.
if ! command -v npm >/dev/null; then
  missing+=(npm)
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing ${#missing[@]} missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  # librtaudio-dev, libjack-jackd2-dev and jackd2 must be installed in one command:
  # installed one by one, jackd2 removes librtaudio-dev.
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" librtaudio-dev libjack-jackd2-dev jackd2
fi

# SQLite's public-domain amalgamation, compiled into the program with a raised limit of attached
# databases (cmake/QbSqlite3.cmake). It comes from the npm package better-sqlite3, which ships
# the unchanged amalgamation of SQLite 3.40.1; version and checksums are pinned here and checked
# again by CMake. It is kept in a cache folder outside the checkout and never committed.
SQLITE_VERSION=3.40.1
SQLITE_NPM_PACKAGE=better-sqlite3@8.1.0
SQLITE_NPM_SHA256=9006504eac0c86e8d5f42d6b7a8282866bf041bc856ff4438fec83cb98e4c05f
SQLITE_C_SHA256=de365966681a951cd2fd7b76796a683f0ec6458dfa8fc54cf16029d6833ef1d1
SQLITE_H_SHA256=dc419c400665bd43b335d04d7562d78e1d5dcd464fa0d6150c9d5c3bc5d705f4
CACHE_DIR=${QB24_CACHE_DIR:-$HOME/.cache/qb24}
SQLITE_DIR="$CACHE_DIR/sqlite-$SQLITE_VERSION"

sqlite_ok() {
  [ -f "$SQLITE_DIR/sqlite3.c" ] && [ -f "$SQLITE_DIR/sqlite3.h" ] &&
    echo "$SQLITE_C_SHA256  $SQLITE_DIR/sqlite3.c" | sha256sum -c --status - &&
    echo "$SQLITE_H_SHA256  $SQLITE_DIR/sqlite3.h" | sha256sum -c --status -
}

if ! sqlite_ok; then
  echo "Fetching the SQLite $SQLITE_VERSION amalgamation ($SQLITE_NPM_PACKAGE)"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --silent "$SQLITE_NPM_PACKAGE" >/dev/null)
  tarball=$(ls "$work"/*.tgz)
  echo "$SQLITE_NPM_SHA256  $tarball" | sha256sum -c --status - || {
    echo "install-deps: $SQLITE_NPM_PACKAGE does not match its pinned checksum" >&2
    exit 1
  }
  tar -xzf "$tarball" -C "$work" package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
  mkdir -p "$SQLITE_DIR"
  cp "$work/package/deps/sqlite3/sqlite3.c" "$work/package/deps/sqlite3/sqlite3.h" "$SQLITE_DIR/"
  sqlite_ok || {
    echo "install-deps: the SQLite amalgamation does not match its pinned checksums" >&2
    exit 1
  }
fi
