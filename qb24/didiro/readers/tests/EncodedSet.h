// The encoded test files shared by the reader tests, made once per test run in a temporary folder:
// one programme (and a mono and a 24-bit one) as WAV and encoded by ffmpeg to every format the
// readers take.
#pragma once

#include "testsupport/WavFile.h"

#include <QString>

#include <map>

namespace readertest {

struct EncodedSet
{
    // Source programmes: stereo 16-bit, stereo 24-bit and mono 16-bit, 44.1 kHz, 6 seconds.
    qbtest::WavData stereo16;
    qbtest::WavData stereo24;
    qbtest::WavData mono16;
    // Path by name ("stereo16.wav", "stereo16.flac", "stereo16.mp3" ...).
    std::map<QString, QString> paths;
    QString folder;
    QString error; // set when a file could not be made

    QString path(const QString& name) const;
};

// The set, made on first use.
const EncodedSet& encodedSet();

} // namespace readertest
