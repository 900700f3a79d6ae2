// fileCrc32: the CRC-32 of a device's whole contents with the parameters of zlib and PNG
// (polynomial 0x04C11DB7 bit-reversed, register from 0xFFFFFFFF, result inverted), read through
// one 64 KiB buffer. Any thread; the device is read by the caller alone.
#pragma once

#include <QtGlobal>

class QIODevice;

namespace librarian {

struct Crc32Result
{
    bool valid = false;
    quint32 crc = 0;
};

// Opens the device read-only, reads it to its end and closes it. Not valid when it cannot be
// opened or a read fails.
Crc32Result fileCrc32(QIODevice& device);

} // namespace librarian
