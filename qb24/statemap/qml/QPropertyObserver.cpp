#include "statemap/qml/QPropertyObserver.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

void QPropertyObserver::StateChangeForwarder::translatorChanged(Property* property, Translator*)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (m_owner)
        m_owner->translatorChanged(property);
}

void QPropertyObserver::StateChangeForwarder::stateChanged(Property* property)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (!m_owner)
        return;
    if (m_owner->m_queued)
        m_owner->deliverQueued(property);
    else
        m_owner->stateChanged(property);
}

void QPropertyObserver::StateChangeForwarder::clearOwner()
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_owner = nullptr;
}

QPropertyObserver::QPropertyObserver(bool queued)
    : m_forwarder(new StateChangeForwarder(this)), m_queued(queued)
{
    // A queued call carries its property as this type; without the registration Qt could not
    // copy the argument and the notification would be lost.
    if (queued)
        qRegisterMetaType<zul::refptr<Property>>("zul::refptr<Property>");
}

QPropertyObserver::~QPropertyObserver()
{
    stopForwarding();
    // Properties hold their observers weakly: dropping the only reference ends the forwarder.
    m_forwarder.reset();
}

void QPropertyObserver::stopForwarding()
{
    if (m_forwarder)
        m_forwarder->clearOwner();
}

void QPropertyObserver::translatorChanged(Property*) {}

void QPropertyObserver::stateChanged(Property*) {}

void QPropertyObserver::deliverQueued(Property* property)
{
    // Runs under the forwarder's lock, so the lookups below are never made twice at once.
    if (!m_slotLookedUp) {
        m_ownerObject = dynamic_cast<QObject*>(this);
        if (m_ownerObject) {
            const QMetaObject* meta = m_ownerObject->metaObject();
            const int index = meta->indexOfMethod(
                QMetaObject::normalizedSignature("stateChangedSlot(zul::refptr<Property>)")
                    .constData());
            if (index >= 0)
                m_slot = meta->method(index);
        }
        m_slotLookedUp = true;
    }
    if (!m_ownerObject || !m_slot.isValid())
        return;

    zul::refptr<Property> held(property);
    const Qt::ConnectionType type = QThread::currentThread() == m_ownerObject->thread()
                                        ? Qt::DirectConnection
                                        : Qt::QueuedConnection;
    m_slot.invoke(m_ownerObject, type, Q_ARG(zul::refptr<Property>, held));
}
