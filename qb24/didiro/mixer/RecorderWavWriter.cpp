#include "didiro/mixer/RecorderWavWriter.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Frames encoded per piece; each piece starts its dither difference afresh.
constexpr int kPieceFrames = 512;

void putLe32(uint8_t* p, uint32_t v)
{
    qToLittleEndian<quint32>(v, p);
}
void putLe16(uint8_t* p, uint16_t v)
{
    qToLittleEndian<quint16>(v, p);
}

} // namespace

RecorderWavWriter::RecorderWavWriter(QFile* file) : m_file(file) {}

bool RecorderWavWriter::open(uint32_t sampleRate)
{
    uint8_t h[kHeaderSize];
    std::memcpy(h, "RIFF", 4);
    std::memcpy(h + 4, "____", 4);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    putLe32(h + 16, 16);
    putLe16(h + 20, 1);
    putLe16(h + 22, 2);
    putLe32(h + 24, sampleRate);
    putLe32(h + 28, sampleRate * 48 / 8);
    putLe16(h + 32, kBytesPerFrame);
    putLe16(h + 34, 24);
    std::memcpy(h + 36, "data", 4);
    putLe32(h + 40, 0xFFFFFFFFu);
    m_dataBytes = 0;
    if (!m_file || !m_file->isOpen())
        return false;
    return m_file->write(reinterpret_cast<const char*>(h), kHeaderSize) == kHeaderSize &&
           m_file->flush();
}

double RecorderWavWriter::nextRandom()
{
    // xorshift32: a uniform value in [0, 1) per sample, private to this writer's thread.
    m_random ^= m_random << 13;
    m_random ^= m_random >> 17;
    m_random ^= m_random << 5;
    return double(m_random >> 1) / 2147483648.0;
}

int32_t RecorderWavWriter::encode(float x, double dither)
{
    const double v = double(x) * 8388608.0 + dither;
    if (!std::isfinite(v))
        return 0;
    if (v >= 8388607.0)
        return 8388607;
    if (v <= -8388608.0)
        return -8388608;
    int32_t n = int32_t(v); // toward zero
    if (v < 0.0)
        n -= 1;
    return std::max(n, int32_t(-8388608));
}

template <class Sample>
bool RecorderWavWriter::writeFrames(int frames, Sample sample)
{
    if (!m_file || !m_file->isOpen())
        return false;
    m_bytes.resize(size_t(std::min(frames, kPieceFrames)) * kBytesPerFrame);
    for (int start = 0; start < frames; start += kPieceFrames) {
        const int count = std::min(kPieceFrames, frames - start);
        double previous = 0.0;
        uint8_t* out = m_bytes.data();
        for (int f = start; f < start + count; ++f) {
            for (int side = 0; side < 2; ++side) {
                const double r = nextRandom();
                const int32_t n = encode(sample(f, side), r - previous);
                previous = r;
                out[0] = uint8_t(n & 0xFF);
                out[1] = uint8_t((n >> 8) & 0xFF);
                out[2] = uint8_t((n >> 16) & 0xFF);
                out += 3;
            }
        }
        const qint64 bytes = qint64(count) * kBytesPerFrame;
        if (m_file->write(reinterpret_cast<const char*>(m_bytes.data()), bytes) != bytes)
            return false;
        m_dataBytes += uint64_t(bytes);
    }
    return true;
}

bool RecorderWavWriter::writeInterleaved(const float* samples, int frames, int channels)
{
    if (channels < 1 || frames < 0 || (frames > 0 && !samples))
        return false;
    const int right = channels > 1 ? 1 : 0;
    return writeFrames(frames, [&](int f, int side) {
        return samples[size_t(f) * size_t(channels) + size_t(side ? right : 0)];
    });
}

bool RecorderWavWriter::writePlanar(const float* const* planes, int channels, int frames)
{
    if (channels < 1 || frames < 0 || !planes)
        return false;
    const float* left = planes[0];
    const float* right = planes[channels > 1 ? 1 : 0];
    return writeFrames(frames, [&](int f, int side) { return side ? right[f] : left[f]; });
}

bool RecorderWavWriter::updateDataSize()
{
    if (!m_file || !m_file->isOpen())
        return false;
    const qint64 end = m_file->size();
    uint8_t chunk[8];
    std::memcpy(chunk, "data", 4);
    putLe32(chunk + 4, uint32_t(std::min<uint64_t>(m_dataBytes, 0xFFFFFFFFu)));
    return m_file->seek(kDataHeaderPosition) &&
           m_file->write(reinterpret_cast<const char*>(chunk), 8) == 8 && m_file->seek(end);
}

bool RecorderWavWriter::close()
{
    if (!updateDataSize())
        return false;
    const qint64 end = m_file->size();
    uint8_t riff[4];
    putLe32(riff, uint32_t(std::max<qint64>(end - 8, 0)));
    return m_file->seek(4) && m_file->write(reinterpret_cast<const char*>(riff), 4) == 4 &&
           m_file->seek(end) && m_file->flush();
}
