// Test audio for the reader tests: a deterministic, non-periodic programme written as WAV by the
// test support writer and encoded to other formats with Debian's ffmpeg.
#pragma once

#include "testsupport/WavFile.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class zulAudioFormatReader;
class zulFileFactory;

namespace readertest {

// Pseudo-random noise mixed with a few tones, different on every channel, at about -10 dBFS.
qbtest::WavData makeProgramme(int sampleRate, int channels, double seconds, int bitsPerSample = 16);

// Runs "ffmpeg -i input <arguments> output"; false (with ffmpeg's error text) on failure.
bool ffmpegEncode(const QString& input, const QString& output, const QStringList& arguments,
                  QString* error = nullptr);

// Reads the whole file through read() in blocks of blockFrames frames.
std::vector<float> readAll(zulAudioFormatReader& reader, uint32_t blockFrames = 4096);

// The stored integer sample values of a WAV file's float samples.
std::vector<int32_t> toIntegers(const std::vector<float>& samples, double fullScale);

// SHA-1 of a file's bytes.
QByteArray fileHash(const QString& path);

} // namespace readertest
