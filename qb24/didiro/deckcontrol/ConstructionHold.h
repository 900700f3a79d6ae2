// ConstructionHold: keeps a counted object's count above zero while its constructor runs. A node
// that observes properties in its constructor is retained and released by every notification it
// receives there; without the hold that release would be the last one and hand the half-built
// object to the garbage collector. Used on the constructing thread only.
#pragma once

#include "statemap/base/refcounted.h"

class ConstructionHold
{
public:
    explicit ConstructionHold(zul::refcounted& object) : m_object(object)
    {
        m_object.incrementRefCount();
    }
    ~ConstructionHold() { m_object.decrementRefCount(); }
    ConstructionHold(const ConstructionHold&) = delete;
    ConstructionHold& operator=(const ConstructionHold&) = delete;

private:
    zul::refcounted& m_object;
};
