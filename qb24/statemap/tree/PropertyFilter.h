// Property::Filter: a veto on the changes of one property. A filter is installed on at most one
// property at a time (Property::addFilter); every full state offered to that property and every
// change request sent to it passes checkStateOperation, on the thread that makes the offer.
// The property holds its filters weakly, so a filter released by its owner simply drops out.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateChannel.h"

class Property::Filter : public zul::refcounted
{
public:
    Filter() = default;
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;
    ~Filter() override = default;

    // True lets the offer pass. `type` is StateChannel::Set for a full state and
    // StateChannel::Request for a change request (which, once applied by the translator, is
    // offered again as a full state, so a filter may see one change twice).
    virtual bool checkStateOperation(StateChannel::MessageType type, const State& state) = 0;
    // Removes the filter from its property; false when it is on none.
    virtual bool detach();
    // Records the property the filter is installed on (called by Property::addFilter).
    virtual void setProperty(Property* property);

    // The property the filter is installed on, or null.
    zul::refptr<Property> property() const;

private:
    // Not counted: the property does not stay alive for its filters. Kept as a weak reference so
    // that a filter outliving its property never reaches a destroyed object.
    zul::weakptr<Property> m_property;
};
