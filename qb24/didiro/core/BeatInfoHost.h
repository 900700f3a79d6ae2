// networkService::BeatInfoHost: another unit as the beat-info exchange sees it: its "BeatInfo"
// service, whether it subscribed to this unit's beat messages, and the last message it sent.
// Packets are read only from that unit's own service connection (the exchange has checked the
// peer), decoded and checked; a refused packet is counted and changes nothing.
// Threads: built and read on the network exchange thread (readyRead); the last message and the
// subscription are read from the idle thread; send never blocks.
#pragma once

#include "didiro/core/BeatInfoMessage.h"
#include "network/exchange/NetworkExchangeHost.h"
#include "network/exchange/NetworkExchangeService.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUuid>

#include <atomic>
#include <mutex>

namespace networkService {

class BeatInfoHost : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    explicit BeatInfoHost(const zul::refptr<zulNetworkExchange::Host>& host);
    ~BeatInfoHost() override;

    zul::refptr<zulNetworkExchange::Host> host() const { return m_host; }
    QUuid uuid() const { return m_uuid; }
    // The peer's host name (empty when it has none).
    QString name() const;
    // Whether the peer wants this unit's beat messages.
    bool isSubscribed() const { return m_subscribed.load(); }
    // A copy of the last message that passed the checks.
    BeatInfoMessage lastMessage() const;
    // Writes one packet without blocking; false without a ready service.
    bool send(const QByteArray& packet);
    // Packets refused by the checks.
    int refusedPackets() const { return m_refused.load(); }

public slots:
    void readyRead();

signals:
    void beatInfoChanged();

private:
    zul::refptr<zulNetworkExchange::Host> m_host;
    const QUuid m_uuid;
    zul::refptr<zulNetworkExchange::Service> m_service;
    mutable std::mutex m_messageMutex;
    BeatInfoMessage m_lastMessage;
    std::atomic<bool> m_subscribed{false};
    std::atomic<int> m_refused{0};
};

} // namespace networkService

Q_DECLARE_METATYPE(zul::refptr<networkService::BeatInfoHost>)
