#include "network/exchange/AbstractNetwork.h"

namespace zulNetworkExchange {

AbstractNetwork::AbstractNetwork()
{
    registerHostMetaTypes();
}

AbstractNetwork::~AbstractNetwork() = default;

} // namespace zulNetworkExchange
