// librarian::ValueToStringHelperInterface: the SQL type word of each column value type, as one
// database backend writes it into CREATE TABLE texts. Implementations hold constant texts and are
// shared by every connection of their backend; read-only, any thread.
#pragma once

#include "librarian/ValueVariant.h"

#include <string>
#include <type_traits>

namespace librarian {

class ValueToStringHelperInterface
{
public:
    virtual ~ValueToStringHelperInterface();

    virtual const std::string& getIntType() const = 0;
    virtual const std::string& getInt64Type() const = 0;
    virtual const std::string& getStringType() const = 0;
    virtual const std::string& getDoubleType() const = 0;
    virtual const std::string& getFloatType() const = 0;
    virtual const std::string& getBoolType() const = 0;
    virtual const std::string& getBlobType() const = 0;
};

// The helper's type word of the value type T.
template <class T>
const std::string& sqlTypeNameFor(const ValueToStringHelperInterface& helper)
{
    if constexpr (std::is_same_v<T, int>)
        return helper.getIntType();
    else if constexpr (std::is_same_v<T, long long>)
        return helper.getInt64Type();
    else if constexpr (std::is_same_v<T, std::string>)
        return helper.getStringType();
    else if constexpr (std::is_same_v<T, double>)
        return helper.getDoubleType();
    else if constexpr (std::is_same_v<T, float>)
        return helper.getFloatType();
    else if constexpr (std::is_same_v<T, bool>)
        return helper.getBoolType();
    else {
        static_assert(std::is_same_v<T, Blob>, "no SQL type word for this type");
        return helper.getBlobType();
    }
}

} // namespace librarian
