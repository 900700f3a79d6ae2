// zulOfflineAnalysisProtocol: the framing of the messages between the player and its offline
// analyzer processes. Every message is a 24-byte little-endian header (reserved int32, command id
// int32, payload length int64, CRC-32 of the payload uint32, 4 bytes of padding) followed by the
// payload. Free functions; any thread (one device is used by one thread at a time). The CRC table
// is built once, on first use, under a thread-safe one-time initialisation.
#pragma once

#include <QByteArray>

#include <cstdint>

class QIODevice;

namespace zulOfflineAnalysisProtocol {

enum EAnalysisCommand : int32_t {
    None = 0, // never travels: "no complete message yet"
    StartAnalysis = 1,
    StopAnalysis = 2,
    Progress = 3,
    BeatData = 4,
    TrackData = 5,
    OverviewWave = 6,
    HighResolutionWave = 7,
    Started = 8,
    Stopped = 9,
    Finished = 10,
    Error = 11,
    Quit = 12,
    // The analyzer's first message on a new connection: the one-time token it was started with
    // (UTF-8). A connection whose first message is anything else is closed.
    Hello = 13,
    // Not a command: the stream cannot be read any further (a header with an impossible length).
    ProtocolError = -1,
    // Not a command: a message whose CRC did not match was read and dropped; more may follow.
    DamagedMessage = -2,
};

constexpr int HeaderSize = 24;
// The largest payload the player accepts; a header announcing more (or a negative length) breaks
// the connection rather than sizing a buffer from it.
constexpr int64_t MaxPayloadLength = int64_t(128) * 1024 * 1024;
// How long sendMessage waits for earlier output to drain.
constexpr int SendTimeoutMs = 15000;

struct Command
{
    int32_t commandId = None;
    QByteArray payload;
};

// CRC-32 (ISO-HDLC, as zlib's crc32) of the bytes; 0 for none.
uint32_t crc32(const char* data, int64_t length);
uint32_t crc32(const QByteArray& bytes);

// The 24-byte header of a message.
QByteArray makeHeader(int32_t reserved, int32_t commandId, int64_t length, uint32_t crc);
// Header and payload of a message.
QByteArray frame(int32_t reserved, int32_t commandId, const QByteArray& payload);

// Writes one message; the result of the payload write (-1 on failure). A null device writes
// nothing (0). Earlier unwritten output is waited for up to SendTimeoutMs, with a warning when it
// does not drain; the message is written anyway.
int64_t sendMessage(QIODevice* device, int32_t reserved, int32_t commandId,
                    const QByteArray& payload);

// Takes the next complete message from the device. None (nothing consumed) while the header or
// the payload is not complete; DamagedMessage (the message consumed, a warning logged) when the
// payload's CRC does not match; ProtocolError (nothing consumed) when the header announces a
// negative length or more than MaxPayloadLength.
Command nextCommand(QIODevice* device);

} // namespace zulOfflineAnalysisProtocol
