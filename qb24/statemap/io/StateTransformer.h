// Rewrites the State of a property before a state file stores it (pad decks use it to rewrite
// sample paths). Called on the thread that writes the file.
#pragma once

#include "statemap/tree/State.h"

#include <QString>

class StateTransformer
{
public:
    virtual ~StateTransformer() = default;
    // The State to store for the property at `path` (its path without trailing "/").
    virtual State transform(const QString& path, const State& state) = 0;
};
