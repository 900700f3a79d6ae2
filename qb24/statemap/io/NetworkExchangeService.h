// A named service of a peer unit on the network exchange (for example "StateMap"): a packet
// channel to that unit. Lives on the network-exchange thread; packetsAvailable, readPacket and
// write may be called from any thread.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>

namespace zulNetworkExchange {

class Service : public QObject, public zul::refcounted
{
    Q_OBJECT
public:
    explicit Service(const QString& name);
    ~Service() override;

    QString name() const { return m_name; }

    // True when a packet of any connected stream of the service is queued.
    virtual bool packetsAvailable() const = 0;
    // The next queued packet, whole, as the packet stream framed it; empty when none is queued.
    virtual QByteArray readPacket() = 0;
    // Writes one packet to the peer; `blocking` waits until it is handed to the stream.
    virtual bool write(const QByteArray& packet, bool blocking) = 0;

signals:
    // Packets arrived.
    void readyRead();
    // The service became ready for packets, or stopped being ready.
    void isReadyChanged(zul::refptr<Service> service);
    // Bytes of written packets reached the peer's stream.
    void bytesWritten(qlonglong bytes);

private:
    const QString m_name;
};

} // namespace zulNetworkExchange

Q_DECLARE_METATYPE(zul::refptr<zulNetworkExchange::Service>)
