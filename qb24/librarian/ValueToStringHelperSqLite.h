// librarian::ValueToStringHelperSqLite: the SQL type words of SQLite ("INTEGER", "TEXT", "REAL",
// "NUMERIC", "BLOB"), one shared constant instance. getValueToStringHelper answers the helper of a
// connection's backend. Read-only, any thread.
#pragma once

#include "librarian/ValueToStringHelperInterface.h"

namespace librarian {

class DatabaseConnectionInterface;

class ValueToStringHelperSqLite : public ValueToStringHelperInterface
{
public:
    // The program's one instance.
    static const ValueToStringHelperSqLite& instance();

    const std::string& getIntType() const override;
    const std::string& getInt64Type() const override;
    const std::string& getStringType() const override;
    const std::string& getDoubleType() const override;
    const std::string& getFloatType() const override;
    const std::string& getBoolType() const override;
    const std::string& getBlobType() const override;

    // Further words of the same table that no column type reports.
    static const std::string& undefinedType();
    static const std::string& noneType();
    static const std::string& timestampType();
};

// The type-word helper of the connection's backend (SQLite for every connection type the
// library has; also for a null connection).
const ValueToStringHelperInterface& getValueToStringHelper(DatabaseConnectionInterface* connection);

} // namespace librarian
