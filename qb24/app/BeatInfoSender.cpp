#include "app/BeatInfoSender.h"

#include "statemap/io/NetworkExchangeHostEnumerator.h"
#include "statemap/io/NetworkExchangeNetwork.h"

namespace networkService {

BeatInfoSender::BeatInfoSender(zulNetworkExchange::Network* network)
{
    if (network) {
        m_hostEnumerator = new zulNetworkExchange::HostEnumerator(
            zul::refptr<zulNetworkExchange::Network>(network), {QStringLiteral("BeatInfo")}, 0);
    }
}

BeatInfoSender::~BeatInfoSender()
{
    // The enumerator may live on the network thread by now.
    if (m_hostEnumerator)
        m_hostEnumerator->deleteLater();
}

void BeatInfoSender::setBeatInfoInterfaces(const std::vector<zul::refptr<BeatInfoInterface>>& decks)
{
    m_decks = decks;
}

} // namespace networkService
