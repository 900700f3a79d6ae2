#include "testsupport/WavFile.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qbtest {
namespace {

void put16(QByteArray& b, uint16_t v)
{
    b.append(char(v & 0xff));
    b.append(char(v >> 8));
}
void put32(QByteArray& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}
uint32_t get32(const uchar* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t get16(const uchar* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool WavFile::write(const QString& path, const WavData& data)
{
    if (data.channels <= 0 || data.sampleRate <= 0)
        return false;
    const int bits = data.bitsPerSample;
    if (bits != 16 && bits != 24 && bits != 32)
        return false;
    const bool isFloat = bits == 32;
    const uint32_t bytesPerSample = uint32_t(bits / 8);
    const uint32_t dataBytes = uint32_t(data.samples.size()) * bytesPerSample;

    QByteArray out;
    out.reserve(int(44 + dataBytes));
    out.append("RIFF");
    put32(out, 36 + dataBytes);
    out.append("WAVEfmt ");
    put32(out, 16);
    put16(out, isFloat ? 3 : 1);
    put16(out, uint16_t(data.channels));
    put32(out, uint32_t(data.sampleRate));
    put32(out, uint32_t(data.sampleRate) * data.channels * bytesPerSample);
    put16(out, uint16_t(data.channels * bytesPerSample));
    put16(out, uint16_t(bits));
    out.append("data");
    put32(out, dataBytes);
    for (float s : data.samples) {
        if (isFloat) {
            uint32_t v;
            std::memcpy(&v, &s, 4);
            put32(out, v);
            continue;
        }
        const double c = std::clamp(double(s), -1.0, 1.0);
        if (bits == 16) {
            put16(out, uint16_t(int16_t(std::clamp<long>(std::lrint(c * 32768.0), -32768, 32767))));
        } else {
            const int32_t v =
                int32_t(std::clamp<long>(std::lrint(c * 8388608.0), -8388608, 8388607));
            out.append(char(v & 0xff));
            out.append(char((v >> 8) & 0xff));
            out.append(char((v >> 16) & 0xff));
        }
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(out) == out.size();
}

bool WavFile::read(const QString& path, WavData& data, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot open %1").arg(path));
    const QByteArray all = f.readAll();
    const auto* p = reinterpret_cast<const uchar*>(all.constData());
    const qint64 n = all.size();
    if (n < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
        return fail(error, QStringLiteral("not a RIFF/WAVE file"));

    int format = 0, bits = 0;
    data = WavData{};
    bool haveFmt = false;
    qint64 pos = 12;
    while (pos + 8 <= n) {
        const uint32_t size = get32(p + pos + 4);
        const qint64 body = pos + 8;
        if (size > uint64_t(n - body))
            return fail(error, QStringLiteral("chunk runs past the end of the file"));
        if (std::memcmp(p + pos, "fmt ", 4) == 0) {
            if (size < 16)
                return fail(error, QStringLiteral("fmt chunk too short"));
            format = get16(p + body);
            data.channels = get16(p + body + 2);
            data.sampleRate = int(get32(p + body + 4));
            bits = get16(p + body + 14);
            if (format == 0xFFFE && size >= 26)
                format = get16(p + body + 24); // sub-format GUID starts with the format code
            haveFmt = true;
        } else if (std::memcmp(p + pos, "data", 4) == 0) {
            if (!haveFmt || data.channels <= 0 || bits <= 0 || bits % 8 != 0)
                return fail(error, QStringLiteral("data before a valid fmt chunk"));
            const int bytes = bits / 8;
            const qint64 count = size / bytes;
            data.samples.resize(size_t(count));
            const uchar* s = p + body;
            for (qint64 i = 0; i < count; ++i, s += bytes) {
                float v = 0;
                if (format == 3 && bits == 32) {
                    std::memcpy(&v, s, 4);
                } else if (format == 3 && bits == 64) {
                    double d;
                    std::memcpy(&d, s, 8);
                    v = float(d);
                } else if (format == 1 && bits == 8) {
                    v = (int(s[0]) - 128) / 128.0f;
                } else if (format == 1 && bits == 16) {
                    v = int16_t(get16(s)) / 32768.0f;
                } else if (format == 1 && bits == 24) {
                    int32_t x = s[0] | (s[1] << 8) | (s[2] << 16);
                    if (x & 0x800000)
                        x |= ~0xffffff;
                    v = x / 8388608.0f;
                } else if (format == 1 && bits == 32) {
                    v = float(int32_t(get32(s)) / 2147483648.0);
                } else {
                    return fail(
                        error,
                        QStringLiteral("unsupported sample format %1/%2").arg(format).arg(bits));
                }
                data.samples[size_t(i)] = v;
            }
            data.bitsPerSample = bits;
            data.isFloat = format == 3;
            return true;
        }
        pos = body + size + (size & 1);
    }
    return fail(error, QStringLiteral("no data chunk"));
}

} // namespace qbtest
