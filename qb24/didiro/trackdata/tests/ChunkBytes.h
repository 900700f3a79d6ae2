// Reads plain values out of the byte layouts of the track data chunks, for tests that check a
// written chunk byte by byte. Pure functions.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QtEndian>

#include <cstring>

namespace trackdatatest {

inline double beDouble(const QByteArray& b, int offset)
{
    const quint64 bits = qFromBigEndian<quint64>(b.constData() + offset);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

} // namespace trackdatatest
