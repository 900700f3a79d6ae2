// SyncableHost: another unit taking part in network sync, as the unit's NetworkSyncControl sees it:
// its "Syncing" service, its last beat record (on this unit's clock), its announced role and since
// when, whether it announced the network master role, and the tick counters of the control.
// Packets arrive on the network exchange thread; readyRead decodes and checks them there and hands
// each one to the control on the idle thread, where all the fields are read and written.
#pragma once

#include "didiro/core/SyncingMessage.h"
#include "network/exchange/NetworkExchangeHost.h"
#include "network/exchange/NetworkExchangeService.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

class SyncableHost : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    // `deliver` runs on the network thread for every message that passed the checks.
    SyncableHost(
        const zul::refptr<zulNetworkExchange::Host>& host,
        std::function<void(const zul::refptr<SyncableHost>&, const SyncingMessage&)> deliver,
        int64_t createdAt);
    ~SyncableHost() override;

    zul::refptr<zulNetworkExchange::Host> host() const { return m_host; }
    QUuid uuid() const { return m_uuid; }
    // Whether the peer and its "Syncing" service are ready for a message.
    bool isReady() const;
    // Writes without blocking; false when the service is not ready.
    bool send(const QByteArray& packet);
    // No message is handed on from now on (the control is going).
    void detach();
    // Packets refused by the checks.
    int refusedPackets() const { return m_refused.load(); }

    // The control's view of the peer (idle thread).
    int64_t beatTime = 0;
    double barPhase = 0.0;
    double tempo = 0.0;
    bool announcedMaster = false;
    int role = 0;
    int64_t roleTime = 0;
    int cooldownTicks = 0;
    int silentTicks = 0;
    int64_t clockOffset = 0;

public slots:
    void readyRead();

private:
    zul::refptr<zulNetworkExchange::Host> m_host;
    const QUuid m_uuid;
    zul::refptr<zulNetworkExchange::Service> m_service;
    std::mutex m_deliverMutex;
    std::function<void(const zul::refptr<SyncableHost>&, const SyncingMessage&)> m_deliver;
    std::atomic<int> m_refused{0};
};
