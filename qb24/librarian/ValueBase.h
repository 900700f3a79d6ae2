// librarian::ValueBase: the interface of every column of a library row. A column knows its
// table and column name, the schema flags that table creation reads (indexed, unique, keys,
// references), holds a typed value with a changed flag, converts it to and from the
// column-value variant, reports its SQL type word and formats its value as text. Row classes
// keep one column object per column and list them; generic code (table creation, inserts,
// updates, selections) walks that list through this interface. A column lives inside its row and
// is used by the thread that holds the row.
#pragma once

#include "librarian/ColumnDescription.h"
#include "librarian/ValueVariant.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace librarian {

class DatabaseConnectionInterface;
class ValueToStringHelperInterface;

class ValueBase
{
public:
    // (own column, referenced column) of each further column of a composite foreign key.
    using ColumnPairs = std::vector<std::pair<std::string, std::string>>;

    // A column that is neither indexed nor unique.
    ValueBase(std::string tableName, std::string columnName);
    // An indexed column, unique when `unique` is set.
    ValueBase(std::string tableName, std::string columnName, bool unique);
    ValueBase(std::string tableName, std::string columnName, bool indexed, bool unique);
    ValueBase(const ValueBase& other) = default;
    ValueBase& operator=(const ValueBase& other) = default;
    virtual ~ValueBase();

    // Takes a value read from a result column; never touches the changed flag. 0 taken, 2 the
    // variant holds another alternative (the value becomes zero), 87 the null marker given to a
    // column that cannot be NULL (the value stays).
    virtual int setFromVariant(const ValueVariant& value) = 0;
    // Takes the text form of a value (date and time columns only): 88 for all others.
    virtual int setTextFromVariant(const ValueVariant& value);
    // The value as it is bound to a statement (the null marker for a NULL column).
    virtual ValueVariant getVariant() const = 0;
    // The SQL type word of the column's type from the connection's backend (a null connection
    // gives SQLite's word).
    virtual const std::string&
    getSqlType(const std::shared_ptr<DatabaseConnectionInterface>& connection) const;
    virtual const std::string& getSqlType(DatabaseConnectionInterface& connection) const;
    // The value as text: integers in decimal, floating values with six significant digits,
    // bools "1"/"0", texts as they are, byte vectors empty.
    virtual std::string toString() const = 0;
    virtual bool isPrimaryKey() const;
    // The key option a primary key was built with; true for every other column.
    virtual bool hasKeyOption() const;
    virtual bool isForeignKey() const;
    virtual bool isUnique() const;
    // A primary key that has no value of its own and gets one when its row is inserted.
    virtual bool isGenerated() const;
    virtual bool isNull() const;
    virtual bool isNullable() const;
    // The value lives in another table (a category reference): not part of the row's table.
    virtual bool isReference() const;
    virtual bool isDate() const;
    virtual bool isTime() const;
    virtual bool isNumeric() const;
    virtual bool isReferenceMarked() const;
    // The side table of a category reference and its key, category and value columns.
    virtual std::string referenceTable() const;
    virtual std::string referenceKeyColumn() const;
    virtual std::string categoryColumn() const;
    // The category number of a category reference as it is bound (the 32-bit 0 otherwise).
    virtual ValueVariant categoryVariant() const;
    virtual std::string referenceValueColumn() const;
    // The column's constraint text: the key clause of a primary key, the FOREIGN KEY clause of a
    // foreign key, empty otherwise.
    virtual std::string columnDefinition() const;
    virtual std::string foreignTable() const;
    virtual std::string foreignColumn() const;
    // Column type code: 1 int, 2 long long, 3 text, 4 double, 5 float, 6 bool, 7 byte vector,
    // 9 date, 10 time.
    virtual int typeCode() const = 0;
    // Reads (writes) a category reference's row of its side table; 9 (0) for other columns.
    virtual int load(DatabaseConnectionInterface& connection);
    virtual int save(DatabaseConnectionInterface& connection);
    virtual bool isIndexed() const;
    // Takes the category number of a category reference: 2 for other columns.
    virtual int setCategoryFromVariant(const ValueVariant& value);
    // Copies table name, column name, indexed flag and changed flag; the unique flag stays.
    virtual void copyDefinitionFrom(const ValueBase& other);
    virtual bool isForeignKeyTuple() const;
    // The further columns of a composite foreign key; one shared empty list for other columns.
    virtual const ColumnPairs& foreignKeyTupleColumns() const;
    // The text search looks into this column.
    virtual bool isSearchable() const;

    const std::string& tableName() const { return m_tableName; }
    const std::string& columnName() const { return m_columnName; }
    bool isChanged() const { return m_changed; }
    void setChanged(bool changed) { m_changed = changed; }

    // What table, index and column creation need of this column.
    ColumnDescription columnDescription(DatabaseConnectionInterface& connection) const;

protected:
    // The type word of the column's type from the given helper.
    virtual const std::string& sqlTypeFrom(const ValueToStringHelperInterface& helper) const = 0;

    std::string m_tableName;
    std::string m_columnName;
    bool m_indexed = false;
    bool m_unique = false;
    bool m_changed = false;
};

// True when any column of the list has its changed flag set (the first one found ends the
// walk); null entries are skipped.
bool hasChangedValues(const std::vector<ValueBase*>& columns);
// Clears the changed flag of every column of the list.
void clearModifiedFlags(const std::vector<ValueBase*>& columns);

} // namespace librarian
