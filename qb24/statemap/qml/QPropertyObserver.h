// QPropertyObserver: mixin for the program's own Qt objects (controls, models) that watch
// properties. Its forwarder is the Property::Observer registered with the properties; it passes
// notifications on to the owner either at once on the changing thread (direct mode) or, in queued
// mode, as a call of the owner's slot "stateChangedSlot(zul::refptr<Property>)" on the owner's
// thread. Notifications may arrive on any thread.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/Property.h"

#include <QMetaMethod>

#include <mutex>

class QObject;
class Translator;

class QPropertyObserver
{
public:
    // The observer actually registered with the properties. Holds a plain pointer back to its
    // owner, cleared (under its lock) before the owner goes away.
    class StateChangeForwarder : public Property::Observer, public zul::refcounted
    {
    public:
        explicit StateChangeForwarder(QPropertyObserver* owner) : m_owner(owner) {}

        void translatorChanged(Property* property, Translator* translator) override;
        void stateChanged(Property* property) override;

        // Detaches the owner; waits for a notification that is passing one on at this moment.
        void clearOwner();

    private:
        // Held while a notification is passed on, so that the owner cannot be detached (and then
        // destroyed) under a running call. Recursive: an owner may change properties, or detach
        // itself, from inside its own callback.
        std::recursive_mutex m_mutex;
        QPropertyObserver* m_owner;
    };

    explicit QPropertyObserver(bool queued);
    virtual ~QPropertyObserver();

    QPropertyObserver(const QPropertyObserver&) = delete;
    QPropertyObserver& operator=(const QPropertyObserver&) = delete;

    // Called at once, on the changing thread, in both modes.
    virtual void translatorChanged(Property* property);
    // Called at once, on the changing thread, in direct mode only.
    virtual void stateChanged(Property* property);

    // The observer to pass to Property::addObserver / Property::removeObserver.
    Property::Observer* propertyObserver() const { return m_forwarder.get(); }
    bool isQueued() const { return m_queued; }

protected:
    // Stops passing notifications on. Owners call it first thing in their destructor, so that no
    // notification reaches an owner whose own members are already gone; the base destructor calls
    // it again (harmless).
    void stopForwarding();

private:
    // Queued mode: calls the owner's slot with the property, directly on the owner's thread,
    // queued from any other thread.
    void deliverQueued(Property* property);

    zul::refptr<StateChangeForwarder> m_forwarder;
    QObject* m_ownerObject = nullptr;
    QMetaMethod m_slot;
    bool m_slotLookedUp = false;
    const bool m_queued;
};
