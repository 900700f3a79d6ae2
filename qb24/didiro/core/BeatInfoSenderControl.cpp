#include "didiro/core/BeatInfoSenderControl.h"

#include "didiro/core/BeatInfoHostControl.h"
#include "didiro/core/BeatInfoSender.h"

BeatInfoSenderControl::BeatInfoSenderControl(StateNode* parent, StateMap* stateMap,
                                             networkService::BeatInfoSender* sender)
    : QObject(nullptr), RefcountedStateNode(parent, "BeatInfoSenderControl", stateMap),
      m_sender(sender)
{
    if (!m_sender)
        return;
    connect(m_sender.get(), &networkService::BeatInfoSender::beatInfoHostAdded, this,
            &BeatInfoSenderControl::beatInfoHostAdded, Qt::QueuedConnection);
    connect(m_sender.get(), &networkService::BeatInfoSender::beatInfoHostRemoved, this,
            &BeatInfoSenderControl::beatInfoHostRemoved, Qt::QueuedConnection);
}

BeatInfoSenderControl::~BeatInfoSenderControl()
{
    if (m_sender)
        disconnect(m_sender.get(), nullptr, this, nullptr);
    for (const zul::refptr<BeatInfoHostControl>& control : m_hosts)
        removeChild(control.get());
    m_hosts.clear();
}

zul::refptr<networkService::BeatInfoHost>
BeatInfoSenderControl::beatInfoHostForUuid(const QUuid& uuid) const
{
    for (const zul::refptr<BeatInfoHostControl>& control : m_hosts)
        if (control->host() && control->host()->uuid() == uuid)
            return control->host();
    return zul::refptr<networkService::BeatInfoHost>();
}

void BeatInfoSenderControl::beatInfoHostAdded(zul::refptr<networkService::BeatInfoHost> host)
{
    if (!host)
        return;
    // A unit reported again replaces its earlier node.
    for (int i = 0; i < m_hosts.size(); ++i) {
        if (m_hosts[i]->host() && m_hosts[i]->host()->uuid() == host->uuid()) {
            beatInfoHostRemoved(m_hosts[i]->host());
            break;
        }
    }
    zul::refptr<BeatInfoHostControl> control(new BeatInfoHostControl(this, stateMap().get(), host));
    addChild(control.get());
    m_hosts.append(control);
}

void BeatInfoSenderControl::beatInfoHostRemoved(zul::refptr<networkService::BeatInfoHost> host)
{
    if (!host)
        return;
    for (int i = 0; i < m_hosts.size(); ++i) {
        // The very peer object: a report of a replaced one removes nothing.
        if (m_hosts[i]->host() == host) {
            const zul::refptr<BeatInfoHostControl> control = m_hosts.takeAt(i);
            control->removeProperties();
            removeChild(control.get());
            return;
        }
    }
}
