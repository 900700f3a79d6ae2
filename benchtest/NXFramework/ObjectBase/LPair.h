// LPair<K, V, KeyToString>: a reference-counted key/value pair (the entries of hashed lists) whose
// text is made from its key. A pointer value is not owned.
#pragma once

#include "ObjectBase/RefCountedObject.h"
#include "Utilities/Storage/StringT.h"

#include <typeinfo>

namespace NX {

// The KeyToString of the renderer's cache lists: the mangled name of the key type.
template <class K>
String TypeNameKeyToString(const K&)
{
    return String(MangledTypeName(typeid(K).name()));
}

template <class K, class V, String (*KeyToString)(const K&) = &TypeNameKeyToString<K>>
class LPair : public virtual LRefCountedObject
{
public:
    LPair(const K& key, const V& value) : mKey(key), mValue(value) {}
    ~LPair() override = default;

    String ToString() const override { return KeyToString(mKey); }

    const K& GetKey() const { return mKey; }
    V& GetValue() { return mValue; }
    const V& GetValue() const { return mValue; }

private:
    K mKey;
    V mValue;
};

} // namespace NX
