#include "assignments/items/HighSpeedReceiver.h"

#include "assignments/midi/DeviceAdapter.h"

namespace zulAssignments {
namespace Midi {

HighSpeedReceiver::HighSpeedReceiver(QObject* parent) : QObject(parent) {}

HighSpeedReceiver::~HighSpeedReceiver()
{
    unregister();
}

void HighSpeedReceiver::processMessages(zulDevice*, int, const zulMidiMessage*) {}

void HighSpeedReceiver::unregister()
{
    if (!m_adapter)
        return;
    m_adapter->removeReceiver(this);
    m_adapter.reset();
}

void HighSpeedReceiver::setMaster(QObject* master)
{
    if (master == m_master)
        return;
    unregister();
    m_master = master;
    if (master) {
        auto* adapter =
            qobject_cast<DeviceAdapter*>(master->property("adapter").value<QObject*>());
        if (adapter) {
            m_adapter = zul::refptr<DeviceAdapter>(adapter);
            m_adapter->addReceiver(this);
        }
    }
    emit masterChanged(master);
}

void HighSpeedReceiver::changeGuarded(const std::function<void()>& change)
{
    if (m_adapter)
        m_adapter->changeReceivers(change);
    else
        change();
}

} // namespace Midi
} // namespace zulAssignments
