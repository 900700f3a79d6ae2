// librarian::StatementInterface: one prepared statement of a library connection. Users lock it
// (std::unique_lock over the statement) for the whole bind-step-read sequence; unlocking clears
// its bindings and resets it for the next user. One thread at a time per statement.
#pragma once

#include "librarian/ValueVariant.h"

#include <ostream>
#include <string>
#include <vector>

namespace librarian {

class ValueBase;

class StatementInterface
{
public:
    virtual ~StatementInterface();

    // Binds one value to the parameter with that index (from 1): 0, 7 when SQLite refuses,
    // 24 without connection or statement.
    virtual int bindValue(const ValueVariant& value, int index) = 0;
    // Binds value i to parameter i + 1; the first failure is returned; 24 without connection or
    // prepared statement (also for an empty list).
    virtual int bindValues(const std::vector<ValueVariant>& values) = 0;
    // One step; a row and completion both give 0; 24 when nothing is prepared.
    virtual int execute() = 0;
    // One step: 0 a row is ready, 9 done, 16 read-only, 25 busy, 29 interrupted,
    // 92 constraint, 4 any other failure, 24 nothing prepared.
    virtual int executeForNextResult() = 0;
    // Resets, clears the bindings, binds the values and steps once as execute().
    virtual int rebind(const std::vector<ValueVariant>& values) = 0;
    // Reads result column `column` (from 0) of the current row as value kind `kind` (1..7, 9,
    // 10); a NULL column gives the null alternative. 9 without a current row, 6 for another
    // kind, 24 without connection or statement.
    virtual int getColumnValue(int kind, int column, ValueVariant& value) = 0;
    // Typed readers: 0 with the value, 87 for NULL, 2 (and a zero or empty value) for another
    // alternative, or the failure of getColumnValue.
    virtual int getColumnInt(int column, int& value) = 0;
    virtual int getColumnInt64(int column, long long& value) = 0;
    virtual int getColumnString(int column, std::string& value) = 0;
    virtual int getColumnDouble(int column, double& value) = 0;
    virtual int getColumnFloat(int column, float& value) = 0;
    virtual int getColumnBool(int column, bool& value) = 0;
    virtual int getColumnBlob(int column, Blob& value) = 0;
    // Reads result column `column` under `kind` (callers pass the column value's own typeCode())
    // and hands it to the column value's setFromVariant: 24 when nothing is prepared (the column
    // value untouched), the read's failure, or setFromVariant's status.
    virtual int readColumnInto(int kind, int column, ValueBase& target) = 0;
    // Clears the bindings (when prepared) and resets the statement.
    virtual int clearForReuse() = 0;
    // The typed readers under their short names.
    int getInt(int column, int& value) { return getColumnInt(column, value); }
    int getInt64(int column, long long& value) { return getColumnInt64(column, value); }
    int getText(int column, std::string& value) { return getColumnString(column, value); }
    int getDouble(int column, double& value) { return getColumnDouble(column, value); }
    int getFloat(int column, float& value) { return getColumnFloat(column, value); }
    // The statement's lock; unlock() runs clearForReuse() first.
    virtual void lock() = 0;
    virtual void unlock() = 0;
    virtual bool try_lock() = 0;

    // The SQL text given at creation.
    virtual const std::string& getSql() const = 0;
    // Writes the diagnostic block used in the log.
    virtual void dumpState(std::ostream& stream) const = 0;
};

} // namespace librarian
