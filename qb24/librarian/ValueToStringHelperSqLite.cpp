#include "librarian/ValueToStringHelperSqLite.h"

namespace librarian {

namespace {

// Function-local constants, so that they are ready whenever the first caller comes, also while
// other static objects are built.
#define QB_TYPE_WORD(name, text)                                                                   \
    const std::string& name()                                                                      \
    {                                                                                              \
        static const std::string word(text);                                                       \
        return word;                                                                               \
    }
QB_TYPE_WORD(kInteger, "INTEGER")
QB_TYPE_WORD(kText, "TEXT")
QB_TYPE_WORD(kReal, "REAL")
QB_TYPE_WORD(kNumeric, "NUMERIC")
QB_TYPE_WORD(kBlob, "BLOB")
QB_TYPE_WORD(kUndefined, "undefined")
QB_TYPE_WORD(kNone, "NONE")
QB_TYPE_WORD(kTimestamp, "TIMESTAMP")
#undef QB_TYPE_WORD

} // namespace

ValueToStringHelperInterface::~ValueToStringHelperInterface() = default;

const ValueToStringHelperSqLite& ValueToStringHelperSqLite::instance()
{
    static const ValueToStringHelperSqLite helper;
    return helper;
}

const std::string& ValueToStringHelperSqLite::getIntType() const
{
    return kInteger();
}

const std::string& ValueToStringHelperSqLite::getInt64Type() const
{
    return kInteger();
}

const std::string& ValueToStringHelperSqLite::getStringType() const
{
    return kText();
}

const std::string& ValueToStringHelperSqLite::getDoubleType() const
{
    return kReal();
}

const std::string& ValueToStringHelperSqLite::getFloatType() const
{
    return kReal();
}

const std::string& ValueToStringHelperSqLite::getBoolType() const
{
    return kNumeric();
}

const std::string& ValueToStringHelperSqLite::getBlobType() const
{
    return kBlob();
}

const std::string& ValueToStringHelperSqLite::undefinedType()
{
    return kUndefined();
}

const std::string& ValueToStringHelperSqLite::noneType()
{
    return kNone();
}

const std::string& ValueToStringHelperSqLite::timestampType()
{
    return kTimestamp();
}

const ValueToStringHelperInterface& getValueToStringHelper(DatabaseConnectionInterface*)
{
    // SQLite is the only backend of library connections.
    return ValueToStringHelperSqLite::instance();
}

} // namespace librarian
