#include "didiro/analysis/zulOfflineAnalysisProtocol.h"

#include "tables/LoggingCategories.h"

#include <QDebug>
#include <QIODevice>

#include <array>
#include <cstring>
#include <mutex>

namespace zulOfflineAnalysisProtocol {

namespace {

std::once_flag g_tableOnce;
std::array<uint32_t, 256> g_table;

void buildTable()
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        g_table[i] = c;
    }
}

template <typename T>
void putLittle(char* out, T value)
{
    using U = std::make_unsigned_t<T>;
    const U u = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        out[i] = char((u >> (8 * i)) & 0xff);
}

template <typename T>
T getLittle(const char* in)
{
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        u |= U(uint8_t(in[i])) << (8 * i);
    return static_cast<T>(u);
}

} // namespace

uint32_t crc32(const char* data, int64_t length)
{
    if (!data || length <= 0)
        return 0;
    std::call_once(g_tableOnce, buildTable);
    uint32_t c = 0xFFFFFFFFu;
    for (int64_t i = 0; i < length; ++i)
        c = g_table[(c ^ uint8_t(data[i])) & 0xffu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

uint32_t crc32(const QByteArray& bytes)
{
    return crc32(bytes.constData(), bytes.size());
}

QByteArray makeHeader(int32_t reserved, int32_t commandId, int64_t length, uint32_t crc)
{
    QByteArray header(HeaderSize, '\0');
    char* p = header.data();
    putLittle<int32_t>(p, reserved);
    putLittle<int32_t>(p + 4, commandId);
    putLittle<int64_t>(p + 8, length);
    putLittle<uint32_t>(p + 16, crc);
    return header;
}

QByteArray frame(int32_t reserved, int32_t commandId, const QByteArray& payload)
{
    return makeHeader(reserved, commandId, payload.size(), crc32(payload)) + payload;
}

int64_t sendMessage(QIODevice* device, int32_t reserved, int32_t commandId,
                    const QByteArray& payload)
{
    if (!device)
        return 0;
    const uint32_t crc = crc32(payload);
    if (device->bytesToWrite() > 0 && !device->waitForBytesWritten(SendTimeoutMs)) {
        qCWarning(lcBrellixAnalysis)
            << "zulOfflineAnalysisProtocol::sendMessage: buffer is full after" << SendTimeoutMs
            << "timeout!";
    }
    device->write(makeHeader(reserved, commandId, payload.size(), crc));
    return device->write(payload);
}

Command nextCommand(QIODevice* device)
{
    Command none;
    if (!device || device->bytesAvailable() < HeaderSize)
        return none;
    const QByteArray header = device->peek(HeaderSize);
    if (header.size() < HeaderSize)
        return none;
    const int32_t commandId = getLittle<int32_t>(header.constData() + 4);
    const int64_t length = getLittle<int64_t>(header.constData() + 8);
    const uint32_t crc = getLittle<uint32_t>(header.constData() + 16);
    if (length < 0 || length > MaxPayloadLength) {
        qCWarning(lcBrellixAnalysis).nospace()
            << "zulOfflineAnalysisProtocol::nextCommand: impossible payload length " << length
            << " (commandId:" << commandId << ")";
        Command broken;
        broken.commandId = ProtocolError;
        return broken;
    }
    if (device->bytesAvailable() < HeaderSize + length)
        return none;
    device->read(HeaderSize);
    Command command;
    command.payload = device->read(length);
    if (command.payload.size() != length || crc32(command.payload) != crc) {
        qCWarning(lcBrellixAnalysis).nospace()
            << "zulOfflineAnalysisProtocol::nextCommand: CRC check failed, data read from the "
               "socket but ignored (commandId:"
            << commandId << ")";
        Command damaged;
        damaged.commandId = DamagedMessage;
        return damaged;
    }
    command.commandId = commandId;
    return command;
}

} // namespace zulOfflineAnalysisProtocol
