// networkService::BeatInfoSender: sends the decks' beat information to other units (service
// "BeatInfo"). Holds the decks' beat-information interfaces, one beat record per deck and the
// enumerator of the units that listen. The tempo-sync subsystem fills in the sending; this is the
// seam. Built on the idle thread; the enumerator runs on the network thread once started.
#pragma once

#include "app/BeatInfoInterface.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <memory>
#include <vector>

namespace zulNetworkExchange {
class HostEnumerator;
class Network;
} // namespace zulNetworkExchange

namespace networkService {

class BeatInfoSender : public zul::refcounted
{
public:
    // One deck's beat record.
    struct BeatRecord
    {
        double beat = 0.0;
        double tempo = 0.0;
    };

    explicit BeatInfoSender(zulNetworkExchange::Network* network);
    ~BeatInfoSender() override;

    void setBeatInfoInterfaces(const std::vector<zul::refptr<BeatInfoInterface>>& decks);
    const std::vector<zul::refptr<BeatInfoInterface>>& beatInfoInterfaces() const
    {
        return m_decks;
    }
    void resizeBeatRecords(size_t count) { m_records.resize(count); }
    size_t beatRecordCount() const { return m_records.size(); }
    zulNetworkExchange::HostEnumerator* hostEnumerator() const { return m_hostEnumerator; }

private:
    std::vector<zul::refptr<BeatInfoInterface>> m_decks;
    std::vector<BeatRecord> m_records;
    // Deleted later on its own thread (it moves to the network thread when started).
    zulNetworkExchange::HostEnumerator* m_hostEnumerator = nullptr;
};

} // namespace networkService
