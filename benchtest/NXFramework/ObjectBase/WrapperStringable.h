// LWrapperStringable: a string that is at once a taggable reference-counted object and prints as
// itself: the text payload of notifications and the item data of lists (a dynamic type test on a
// payload recognises text by it).
#pragma once

#include "ObjectBase/TaggableObject.h"
#include "Utilities/Storage/StringT.h"

namespace NX {

// The ToString of a string wrapper: a copy of the string.
inline String StringToString(const String& text)
{
    return text;
}

template <class S, String (*ToStringFunction)(const S&), class Base>
class LWrapperStringable : public S, public virtual Base
{
public:
    explicit LWrapperStringable(const S& value) : S(value) {}
    ~LWrapperStringable() override = default;

    String ToString() const override { return ToStringFunction(*this); }

    S& GetValue() { return *this; }
    const S& GetValue() const { return *this; }
};

typedef LWrapperStringable<String, &StringToString, LTaggableObject> LStringWrapper;

} // namespace NX
