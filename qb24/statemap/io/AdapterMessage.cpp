#include "statemap/io/AdapterMessage.h"

#include <QBuffer>
#include <QDataStream>
#include <QDebug>
#include <QIODevice>
#include <QVector>
#include <QtEndian>

namespace AdapterMessage {

namespace {

// Reads a big-endian 32-bit number. With fewer than 4 bytes left the rest is consumed and the
// read fails, as a stream reader running past the end would.
bool readInt32(QIODevice& in, qint32& value)
{
    char bytes[4];
    const qint64 got = in.read(bytes, 4);
    if (got != 4)
        return false;
    value = qFromBigEndian<qint32>(bytes);
    return true;
}

// Reads a text in the stream form: a 32-bit byte count (0xFFFFFFFF for a null text) followed by
// UTF-16 code units, big-endian.
bool readString(QIODevice& in, QString& text)
{
    qint32 raw = 0;
    if (!readInt32(in, raw))
        return false;
    const quint32 bytes = quint32(raw);
    if (bytes == 0xFFFFFFFFu) {
        text = QString();
        return true;
    }
    if (bytes & 1u)
        return false; // corrupt: UTF-16 needs an even count; only the count is consumed
    const qint64 left = in.bytesAvailable();
    if (qint64(bytes) > left) {
        in.read(left); // truncated: the rest of the data belongs to this message
        return false;
    }
    const QByteArray data = in.read(qint64(bytes));
    if (data.size() != int(bytes))
        return false;
    if (bytes == 0) {
        text = QString(QLatin1String("")); // empty, not null
        return true;
    }
    const int units = int(bytes / 2);
    text = QString(units, Qt::Uninitialized);
    QChar* out = text.data();
    const uchar* src = reinterpret_cast<const uchar*>(data.constData());
    for (int i = 0; i < units; ++i)
        out[i] = QChar(qFromBigEndian<quint16>(src + 2 * i));
    return true;
}

} // namespace

const char* typeName(qint32 type)
{
    switch (type) {
    case eStateChanged: return "eStateChanged";
    case eSetState: return "eSetState";
    case eRegister: return "eRegister";
    case eUnregister: return "eUnregister";
    default: return "eInvalid";
    }
}

QByteArray encode(const Message& message)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_4);
    out.setByteOrder(QDataStream::BigEndian);
    out << kMagic << message.type << message.path;
    if (message.type == eStateChanged || message.type == eSetState)
        out << message.payload;
    else if (message.type == eRegister)
        out << message.interval;
    return bytes;
}

Message read(QIODevice& in)
{
    Message message;
    qint32 magic = 0;
    if (!readInt32(in, magic) || magic != kMagic)
        return message;
    qint32 type = eInvalid;
    QString path;
    if (!readInt32(in, type) || !readString(in, path))
        return message;
    Message result;
    result.type = type;
    result.path = path;
    if (type == eStateChanged || type == eSetState) {
        if (!readString(in, result.payload))
            return message;
    } else if (type == eRegister) {
        if (!readInt32(in, result.interval))
            return message;
    }
    return result;
}

QVector<Message> readPacket(const QByteArray& packet)
{
    QVector<Message> messages;
    QBuffer buffer;
    buffer.setData(packet);
    if (!buffer.open(QIODevice::ReadOnly))
        return messages;
    while (!buffer.atEnd())
        messages.append(read(buffer));
    return messages;
}

} // namespace AdapterMessage

bool writeAdapterMessage(QIODevice* out, const AdapterMessage::Message& message)
{
    if (!out)
        return false;
    const QByteArray bytes = AdapterMessage::encode(message);
    return out->write(bytes) == bytes.size();
}

QDebug operator<<(QDebug debug, const AdapterMessage::Message& message)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "AdapterMessage::Message(" << AdapterMessage::typeName(message.type) << " "
                    << message.path << ", ";
    if (message.type == AdapterMessage::eStateChanged || message.type == AdapterMessage::eSetState)
        debug << message.payload;
    else if (message.type == AdapterMessage::eRegister)
        debug << message.interval << "ms";
    debug << ")";
    return debug;
}
