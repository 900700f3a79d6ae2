// IStringable: an object that describes itself as text.
#pragma once

namespace NX {

template <class C, class O>
class StringT;
// The framework's 8-bit string and its 16-bit companion (Utilities/Storage/StringT.h).
typedef StringT<char, unsigned short> String;
typedef StringT<unsigned short, char> String16;

class IStringable
{
public:
    virtual String ToString() const = 0;

protected:
    virtual ~IStringable() = default;
};

} // namespace NX
