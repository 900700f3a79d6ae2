// TranslatorFactory: creates the translator of a type code for a property, and knows the default
// State of each kind and how to reset the transient header of a payload being restored. The
// program's concrete factory creates every kind; the defaults here need only the State builders.
// createTranslator is called on the idle thread only; the other operations on any thread.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/tree/State.h"

#include <cstdint>

class Property;
class Translator;

class TranslatorFactory : public zul::refcounted
{
public:
    TranslatorFactory() = default;
    ~TranslatorFactory() override = default;

    // A new translator (reference count 0) of the kind `type` for `owner`, or null for a code
    // without a kind.
    virtual Translator* createTranslator(Property* owner, int32_t type) = 0;
    // The default State of a kind; the invalid state for kinds without one.
    virtual State createDefaultState(int32_t type);
    // Resets, in place, the common header of `payload` (the writable bytes of `state`) according to
    // the state's type code; payloads too short for a field are left alone.
    virtual void clearChangeHeader(const State& state, uint8_t* payload);
};
