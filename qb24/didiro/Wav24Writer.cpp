#include "didiro/Wav24Writer.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Frames encoded per piece; each piece starts its dither difference afresh.
constexpr int kWavPieceFrames = 512;

void putWavLe32(uint8_t* p, uint32_t v)
{
    qToLittleEndian<quint32>(v, p);
}
void putWavLe16(uint8_t* p, uint16_t v)
{
    qToLittleEndian<quint16>(v, p);
}

} // namespace

Wav24Writer::Output::~Output() = default;

bool Wav24Writer::FileOutput::isOpen() const
{
    return m_file && m_file->isOpen();
}

bool Wav24Writer::FileOutput::write(const char* data, qint64 size)
{
    return m_file->write(data, size) == size;
}

bool Wav24Writer::FileOutput::seek(qint64 position)
{
    return m_file->seek(position);
}

qint64 Wav24Writer::FileOutput::position()
{
    return m_file->pos();
}

qint64 Wav24Writer::FileOutput::size()
{
    return m_file->size();
}

bool Wav24Writer::FileOutput::flush()
{
    return m_file->flush();
}

Wav24Writer::Wav24Writer(Output* output, int channels, Dither dither)
    : m_output(output), m_channels(channels >= 1 && channels <= kMaximumChannels ? channels : 2),
      m_dither(dither)
{}

bool Wav24Writer::open(uint32_t sampleRate)
{
    uint8_t h[kHeaderSize];
    const uint32_t frameBytes = uint32_t(bytesPerFrame());
    std::memcpy(h, "RIFF", 4);
    std::memcpy(h + 4, "____", 4);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    putWavLe32(h + 16, 16);
    putWavLe16(h + 20, 1);
    putWavLe16(h + 22, uint16_t(m_channels));
    putWavLe32(h + 24, sampleRate);
    putWavLe32(h + 28, sampleRate * frameBytes);
    putWavLe16(h + 32, uint16_t(frameBytes));
    putWavLe16(h + 34, 24);
    std::memcpy(h + 36, "data", 4);
    putWavLe32(h + 40, 0xFFFFFFFFu);
    m_dataBytes = 0;
    if (!m_output || !m_output->isOpen())
        return false;
    return m_output->write(reinterpret_cast<const char*>(h), kHeaderSize) && m_output->flush();
}

double Wav24Writer::nextRandom()
{
    // xorshift32: a uniform value in [0, 1) per sample, private to this writer's thread.
    m_random ^= m_random << 13;
    m_random ^= m_random >> 17;
    m_random ^= m_random << 5;
    return double(m_random >> 1) / 2147483648.0;
}

int32_t Wav24Writer::encode(float x, double dither)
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

int32_t Wav24Writer::encodeRounded(float x)
{
    const double v = std::nearbyint(double(x) * 8388608.0);
    if (!std::isfinite(v))
        return 0;
    return int32_t(std::clamp(v, -8388608.0, 8388607.0));
}

int Wav24Writer::inputChannel(int fileChannel, int inputChannels) const
{
    return fileChannel < inputChannels ? fileChannel : inputChannels - 1;
}

template <class Sample>
bool Wav24Writer::writeFrames(int frames, Sample sample)
{
    if (!m_output || !m_output->isOpen())
        return false;
    const int frameBytes = bytesPerFrame();
    m_bytes.resize(size_t(std::min(frames, kWavPieceFrames)) * size_t(frameBytes));
    const bool dithered = m_dither == Dither::Triangular;
    for (int start = 0; start < frames; start += kWavPieceFrames) {
        const int count = std::min(kWavPieceFrames, frames - start);
        double previous = 0.0;
        uint8_t* out = m_bytes.data();
        for (int f = start; f < start + count; ++f) {
            for (int channel = 0; channel < m_channels; ++channel) {
                int32_t n;
                if (dithered) {
                    const double r = nextRandom();
                    n = encode(sample(f, channel), r - previous);
                    previous = r;
                } else {
                    n = encodeRounded(sample(f, channel));
                }
                out[0] = uint8_t(n & 0xFF);
                out[1] = uint8_t((n >> 8) & 0xFF);
                out[2] = uint8_t((n >> 16) & 0xFF);
                out += 3;
            }
        }
        const qint64 bytes = qint64(count) * frameBytes;
        if (!m_output->write(reinterpret_cast<const char*>(m_bytes.data()), bytes))
            return false;
        m_dataBytes += uint64_t(bytes);
    }
    return true;
}

bool Wav24Writer::writeInterleaved(const float* samples, int frames, int channels)
{
    if (channels < 1 || frames < 0 || (frames > 0 && !samples))
        return false;
    return writeFrames(frames, [&](int f, int channel) {
        return samples[size_t(f) * size_t(channels) + size_t(inputChannel(channel, channels))];
    });
}

bool Wav24Writer::writePlanar(const float* const* planes, int channels, int frames)
{
    if (channels < 1 || frames < 0 || !planes)
        return false;
    return writeFrames(
        frames, [&](int f, int channel) { return planes[inputChannel(channel, channels)][f]; });
}

bool Wav24Writer::updateDataSize()
{
    if (!m_output || !m_output->isOpen())
        return false;
    const qint64 end = m_output->size();
    uint8_t chunk[8];
    std::memcpy(chunk, "data", 4);
    putWavLe32(chunk + 4, uint32_t(std::min<uint64_t>(m_dataBytes, 0xFFFFFFFFu)));
    return m_output->seek(kDataHeaderPosition) &&
           m_output->write(reinterpret_cast<const char*>(chunk), 8) && m_output->seek(end);
}

bool Wav24Writer::close()
{
    if (!updateDataSize())
        return false;
    const qint64 end = m_output->size();
    uint8_t riff[4];
    putWavLe32(riff, uint32_t(std::max<qint64>(end - 8, 0)));
    return m_output->seek(4) && m_output->write(reinterpret_cast<const char*>(riff), 4) &&
           m_output->seek(end) && m_output->flush();
}
