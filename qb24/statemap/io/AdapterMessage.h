// One message of the remote state protocol between units, and its wire form: Qt's binary stream
// (stream version 16, big-endian). Plain value type and free functions, usable on any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

class QDebug;
class QIODevice;

namespace AdapterMessage {

enum Type : qint32 {
    eInvalid = -1,      // never sent: what the reader gives for a message it could not read
    eStateChanged = 0,  // owner -> mirror: path, payload (the property object as compact JSON)
    eSetState = 2001,   // mirror -> owner: path, payload
    eRegister = 2002,   // mirror -> owner: path, interval in ms (below 1: every change at once)
    eUnregister = 2003, // mirror -> owner: path
};

// Every message begins with these four bytes: "s", "m", "a", "a".
constexpr qint32 kMagic = 0x736D6161;

struct Message
{
    qint32 type = eInvalid;
    QString path;
    QString payload;
    qint32 interval = -1;
};

// Name of a message type as the log shows it ("eStateChanged" ...; "eInvalid" for unknown codes).
const char* typeName(qint32 type);

// The wire bytes of one message.
QByteArray encode(const Message& message);

// Reads one message from the current position of `in`. A message that cannot be read (wrong
// magic, data ended early, a text of odd byte count or longer than the data left) comes back as
// eInvalid. After a wrong magic only those four bytes are consumed, so a reader that keeps
// calling this walks a damaged packet in 4-byte steps; every byte count is checked against the
// bytes left before anything is allocated for it.
Message read(QIODevice& in);

// Every message of one packet, in order; unreadable ones included as eInvalid.
QVector<Message> readPacket(const QByteArray& packet);

} // namespace AdapterMessage

// Writes `message` in the wire format to `out`; false when the device did not take all bytes.
bool writeAdapterMessage(QIODevice* out, const AdapterMessage::Message& message);

QDebug operator<<(QDebug debug, const AdapterMessage::Message& message);
