#include "ReaderTestFiles.h"

#include "testsupport/FfmpegEncode.h"

#include "didiro/readers/zulAudioFormatReader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

#include <cmath>

namespace readertest {

qbtest::WavData makeProgramme(int sampleRate, int channels, double seconds, int bitsPerSample)
{
    qbtest::WavData data;
    data.sampleRate = sampleRate;
    data.channels = channels;
    data.bitsPerSample = bitsPerSample;
    const int64_t frames = int64_t(std::llround(seconds * sampleRate));
    data.samples.resize(size_t(frames * channels));
    uint32_t state = 0x12345678u;
    float low[8] = {};
    for (int64_t i = 0; i < frames; ++i) {
        const double t = double(i) / sampleRate;
        for (int c = 0; c < channels; ++c) {
            state = state * 1664525u + 1013904223u;
            const float noise = float(int32_t(state >> 8) - (1 << 23)) / float(1 << 23);
            low[c] = 0.9f * low[c] + 0.1f * noise;
            const double tone = 0.15 * std::sin(2.0 * M_PI * (220.0 + 110.0 * c) * t) +
                                0.1 * std::sin(2.0 * M_PI * 1375.0 * t * (1.0 + 0.1 * t));
            data.samples[size_t(i * channels + c)] = float(tone + 0.5 * low[c] + 0.05 * noise);
        }
    }
    return data;
}

bool ffmpegEncode(const QString& input, const QString& output, const QStringList& arguments,
                  QString* error)
{
    return qbtest::ffmpegEncode(input, output, arguments, error);
}

std::vector<float> readAll(zulAudioFormatReader& reader, uint32_t blockFrames)
{
    const uint32_t channels = uint32_t(reader.numChannels());
    std::vector<float> all;
    std::vector<float> block(size_t(blockFrames) * channels);
    uint32_t position = 0;
    for (;;) {
        const uint32_t n = reader.read(block.data(), position, uint32_t(block.size()));
        all.insert(all.end(), block.begin(), block.begin() + n);
        position += n;
        if (n < block.size())
            break;
    }
    return all;
}

std::vector<int32_t> toIntegers(const std::vector<float>& samples, double fullScale)
{
    std::vector<int32_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        out[i] = int32_t(std::lrint(samples[i] * fullScale));
    return out;
}

QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

} // namespace readertest
