#include "didiro/core/SyncingMessage.h"

#include <QDataStream>

#include <cmath>

namespace {

constexpr int kSyncingStreamVersion = 16; // the Qt 5.4 format

bool carriesTime(qint32 type)
{
    return type == SyncingMessage::eBeat || type == SyncingMessage::eMasterTaken ||
           type == SyncingMessage::eRoleAnnouncement;
}

bool carriesBeat(qint32 type)
{
    return type == SyncingMessage::eBeat || type == SyncingMessage::eMasterTaken;
}

} // namespace

QByteArray SyncingMessage::encode() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kSyncingStreamVersion);
    out.setByteOrder(QDataStream::BigEndian);
    out << type;
    if (carriesTime(type))
        out << qint64(time);
    if (carriesBeat(type))
        out << barPhase << tempo;
    if (type == eRoleAnnouncement)
        out << role;
    return bytes;
}

bool SyncingMessage::decode(const QByteArray& packet, SyncingMessage& message)
{
    if (packet.isEmpty())
        return false;
    QDataStream in(packet);
    in.setVersion(kSyncingStreamVersion);
    in.setByteOrder(QDataStream::BigEndian);
    in >> message.type;
    if (message.type < eBeat || message.type > eMasterRequest)
        return false;
    if (carriesTime(message.type)) {
        qint64 time = 0;
        in >> time;
        message.time = time;
    }
    if (carriesBeat(message.type))
        in >> message.barPhase >> message.tempo;
    if (message.type == eRoleAnnouncement)
        in >> message.role;
    if (in.status() != QDataStream::Ok)
        return false;
    if (carriesBeat(message.type) &&
        (!std::isfinite(message.barPhase) || message.barPhase < 0.0 || message.barPhase >= 4.0 ||
         !std::isfinite(message.tempo) || message.tempo < kMinimumTempo ||
         message.tempo > kMaximumTempo))
        return false;
    if (message.type == eRoleAnnouncement && (message.role < 0 || message.role > 2))
        return false;
    return true;
}
