// Translator: gives a property its value kind. Holds the property's current State under a short
// byte lock (readable from any thread), applies change requests of its kind, formats the value and
// writes/reads it as JSON, and is the Qt object that QML binds to. Created on the idle thread only;
// its Qt signals are emitted on the thread that changed the value.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/State.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <atomic>

class Property;
class StateMap;

class Translator : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    // A translator for `owner` (may be null): no Qt parent, count 0, invalid current state.
    explicit Translator(Property* owner);
    ~Translator() override;

    // A copy of the current state (shares the payload), taken under the state lock.
    State getState() const;
    // Replaces the current state under the state lock; nobody is told.
    void replaceState(const State& state);
    static bool isStateOfType(const State& state, int32_t code) { return state.type() == code; }

    // The property the translator was created for (null when it no longer exists).
    zul::refptr<Property> owner() const;
    // The owner's state map (null when the owner or the map no longer exists).
    zul::refptr<StateMap> stateMap() const;

    // ---- Contract of the kinds ------------------------------------------------------------------
    // Given the current full state and a request, the new full state (a fresh payload). The base
    // ignores every request and returns the current state.
    virtual State applyRequest(const State& current, const State& request);
    // Publishes a new full value through the owner's state map.
    virtual void setWholeState(const State& state);
    // Sends a change request through the owner's state map.
    virtual void sendRequest(const State& request);
    // Whether a later request may be merged into an earlier one. The base: never.
    virtual bool isCombinable(const State& earlier, const State& later) const;
    // Text form of the current value; the base gives an empty text.
    virtual QString toString() const;
    // Puts the non-value fields of the current state back (flashing, show-soft and the like).
    virtual void resetNonValueRelated();
    // State-changed hook: emits stateChanged() while the map's translator-signals switch is on.
    // Kinds emit their own change signals first and then call this.
    virtual void onStateChanged();
    // Rejection hook: emits stateRejected() while the switch is on.
    virtual void onStateRejected();
    // Type code of the current state, read under the state lock.
    virtual int32_t getType() const;

public slots:
    // Writes the value of `state` into `json` in the kind's JSON form.
    virtual void toJson(QJsonObject& json, State state) = 0;
    // Sends the value read from `json` (as a whole state or request).
    virtual void fromJson(QJsonObject json) = 0;
    // Why fromJson would refuse `json` (a value its kind cannot hold), or an empty text when it
    // takes it. Kinds that refuse nothing keep this answer.
    virtual QString jsonRefusal(const QJsonObject& json) const;
    // Diagnostic text "State:\n\tType: %1\n\tSize: %2" of the owner's current state.
    QString valueOf() const;

signals:
    void stateChanged();
    void stateRejected();

private:
    void lockState() const noexcept;
    void unlockState() const noexcept { m_stateLock.store(0, std::memory_order_release); }
    bool signalsEnabled() const;

    // The owner, held weakly through its counted base (it is always a Property).
    zul::weakptr<zul::refcounted> m_owner;
    State m_state;
    mutable std::atomic<uint8_t> m_stateLock{0};
};
