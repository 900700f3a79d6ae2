#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test QB24 and benchtest.
# Only missing packages are installed, so a second run takes seconds.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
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
  # benchtest
  juce-modules-source libexpat1-dev libpng-dev libjpeg-dev zlib1g-dev libfreetype-dev
  libdrm-dev libinput-dev libxkbcommon-dev libdbus-1-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth dbus-daemon ffmpeg sox flac
  vorbis-tools imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing ${#missing[@]} missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# librtaudio-dev, libjack-jackd2-dev and jackd2 must be installed in one command:
# installed one by one, jackd2 removes librtaudio-dev.
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" librtaudio-dev libjack-jackd2-dev jackd2
