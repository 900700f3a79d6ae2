#include "librarian/FileCrc32.h"

#include <QIODevice>

#include <array>
#include <vector>

namespace librarian {

namespace {

const std::array<quint32, 256>& crcTable()
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> entries{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    return table;
}

} // namespace

Crc32Result fileCrc32(QIODevice& device)
{
    Crc32Result result;
    if (!device.open(QIODevice::ReadOnly))
        return result;
    const std::array<quint32, 256>& table = crcTable();
    constexpr qint64 kBlockSize = 65536;
    std::vector<char> buffer(static_cast<std::size_t>(kBlockSize));
    quint32 crc = 0xFFFFFFFFu;
    for (;;) {
        const qint64 read = device.read(buffer.data(), kBlockSize);
        if (read < 0) {
            device.close();
            return result;
        }
        if (read == 0)
            break;
        for (qint64 i = 0; i < read; ++i)
            crc = table[(crc ^ static_cast<unsigned char>(buffer[static_cast<std::size_t>(i)])) &
                        0xFFu] ^
                  (crc >> 8);
    }
    device.close();
    result.valid = true;
    result.crc = crc ^ 0xFFFFFFFFu;
    return result;
}

} // namespace librarian
