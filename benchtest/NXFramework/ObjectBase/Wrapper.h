// LWrapper<I, Base>: makes a plain record or an interface I reference counted (a parameter value
// set, a test payload record), so that it can travel as a notification payload through RCPtr.
#pragma once

#include "ObjectBase/RefCountedObject.h"

namespace NX {

template <class I, class Base = LRefCountedObject>
class LWrapper : public I, public virtual Base
{
public:
    LWrapper() : I() {}
    explicit LWrapper(const I& value) : I(value) {}
    ~LWrapper() override = default;

    I& GetValue() { return *this; }
    const I& GetValue() const { return *this; }
};

} // namespace NX
