#include "app/HostInterface.h"

#include <mutex>

namespace {

std::mutex g_factoryMutex;
HostInterface::Factory& factoryStorage()
{
    static HostInterface::Factory factory;
    return factory;
}

} // namespace

void HostInterface::setFactory(Factory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    factoryStorage() = std::move(factory);
}

zul::refptr<HostInterface> HostInterface::create(const AppPathTable& pathTable, StateMap* stateMap)
{
    Factory factory;
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        factory = factoryStorage();
    }
    return factory ? factory(pathTable, stateMap) : zul::refptr<HostInterface>();
}
