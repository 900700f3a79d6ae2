#include "librarian/ValueVariantAccess.h"

#include "librarian/StatementInterface.h"
#include "librarian/ValueBase.h"

#include <limits>

namespace librarian {

int getIntFromVariant(const ValueVariant& value, int& out)
{
    return getFromVariant(value, out);
}

int getInt64FromVariant(const ValueVariant& value, long long& out)
{
    return getFromVariant(value, out);
}

int getStringFromVariant(const ValueVariant& value, std::string& out)
{
    return getFromVariant(value, out);
}

int getBoolFromVariant(const ValueVariant& value, bool& out)
{
    return getFromVariant(value, out);
}

int incrementVariant(ValueVariant& value)
{
    // An integer at its maximum cannot take one more: reported instead of wrapping round.
    if (int* i = std::get_if<int>(&value)) {
        if (*i == std::numeric_limits<int>::max())
            return ValueNotIncrementable;
        *i += 1;
        return 0;
    }
    if (long long* i = std::get_if<long long>(&value)) {
        if (*i == std::numeric_limits<long long>::max())
            return ValueNotIncrementable;
        *i += 1;
        return 0;
    }
    if (double* d = std::get_if<double>(&value)) {
        *d += 1.0;
        return 0;
    }
    if (float* f = std::get_if<float>(&value)) {
        *f += 1.0f;
        return 0;
    }
    return ValueNotIncrementable;
}

int readColumnInto(StatementInterface& statement, int typeCode, int column, ValueBase& value)
{
    return statement.readColumnInto(typeCode, column, value);
}

} // namespace librarian
