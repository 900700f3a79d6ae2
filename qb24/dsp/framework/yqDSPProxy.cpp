#include "dsp/framework/yqDSPProxy.h"

#include "dsp/framework/K7ObserverChain.h"
#include "dsp/framework/yqDSP.h"

yqDSPProxy::yqDSPProxy(yqDSP* target, yqObserver* downstream)
    : m_target(target), m_downstream(downstream)
{}

yqDSPProxy::~yqDSPProxy()
{
    detachFromDsp();
}

K7ObserverChain* yqDSPProxy::chainOf(yqDSP* module)
{
    return module ? dynamic_cast<K7ObserverChain*>(module->observer()) : nullptr;
}

void yqDSPProxy::attachToDsp()
{
    yqDSP* module = target();
    if (!module)
        return;
    if (!module->observer())
        module->setObserver(new K7ObserverChain(module));
    if (K7ObserverChain* chain = chainOf(module))
        chain->attach(this);
}

void yqDSPProxy::detachFromDsp()
{
    if (K7ObserverChain* chain = chainOf(target()))
        chain->detach(this);
}

void yqDSPProxy::setTarget(yqDSP* module)
{
    if (module == target())
        return;
    detachFromDsp();
    m_target.store(module, std::memory_order_release);
    attachToDsp();
}

void yqDSPProxy::notify(yqDSP* module, int kind, int index, float value, int a, int b)
{
    if (module && module == target()) {
        if (yqObserver* d = downstream())
            d->notify(module, kind, index, value, a, b);
    }
    if (kind == ModuleGone)
        m_target.store(nullptr, std::memory_order_release);
}

void yqDSPProxy::idle()
{
    if (yqObserver* d = downstream())
        d->idle();
}
