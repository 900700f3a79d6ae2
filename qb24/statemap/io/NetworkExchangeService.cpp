#include "statemap/io/NetworkExchangeService.h"

namespace zulNetworkExchange {

Service::Service(const QString& name) : m_name(name) {}

Service::~Service() = default;

} // namespace zulNetworkExchange
