// StateDeSerializerBase: the part of the state-file reader that the state map and the state nodes
// call while a state document is attached to the map. The reader itself (StateDeSerializer) lives
// with the state files and derives from this class; the property tree reaches it only through
// these operations. Called on the idle thread.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/tree/State.h"

#include <QString>

#include <string>

class StateNode;

// Progress of a node load: report(message, step) with step = 1 / total, a counter and a total.
class StateLoadProgress
{
public:
    virtual ~StateLoadProgress() = default;
    virtual void report(const QString& message, float step) = 0;

    float done = 0.0f;
    float total = 0.0f;
};

class StateDeSerializerBase : public zul::refcounted
{
public:
    StateDeSerializerBase() = default;
    ~StateDeSerializerBase() override = default;

    // Restores the property at `path` from the attached document, with `defaultState` as the
    // default; false when the document holds no value for the path (the caller uses its default).
    virtual bool restoreOnCreate(const std::string& path, const State& defaultState) = 0;
    // Loads the subtree of `node` from the document (flags bit 0: also the child nodes).
    virtual bool loadNode(StateNode* node, int flags, StateLoadProgress* progress, bool force) = 0;
};
