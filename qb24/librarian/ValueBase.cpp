#include "librarian/ValueBase.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/ValueToStringHelperSqLite.h"
#include "librarian/ValueVariantAccess.h"

namespace librarian {

ValueBase::ValueBase(std::string tableName, std::string columnName)
    : m_tableName(std::move(tableName)), m_columnName(std::move(columnName))
{}

ValueBase::ValueBase(std::string tableName, std::string columnName, bool unique)
    : m_tableName(std::move(tableName)), m_columnName(std::move(columnName)), m_indexed(true),
      m_unique(unique)
{}

ValueBase::ValueBase(std::string tableName, std::string columnName, bool indexed, bool unique)
    : m_tableName(std::move(tableName)), m_columnName(std::move(columnName)), m_indexed(indexed),
      m_unique(unique)
{}

ValueBase::~ValueBase() = default;

int ValueBase::setTextFromVariant(const ValueVariant&)
{
    return ValueOperationNotSupported;
}

const std::string&
ValueBase::getSqlType(const std::shared_ptr<DatabaseConnectionInterface>& connection) const
{
    return sqlTypeFrom(getValueToStringHelper(connection.get()));
}

const std::string& ValueBase::getSqlType(DatabaseConnectionInterface& connection) const
{
    return sqlTypeFrom(getValueToStringHelper(&connection));
}

bool ValueBase::isPrimaryKey() const
{
    return false;
}

bool ValueBase::hasKeyOption() const
{
    return true;
}

bool ValueBase::isForeignKey() const
{
    return false;
}

bool ValueBase::isUnique() const
{
    return m_unique;
}

bool ValueBase::isGenerated() const
{
    return false;
}

bool ValueBase::isNull() const
{
    return false;
}

bool ValueBase::isNullable() const
{
    return false;
}

bool ValueBase::isReference() const
{
    return false;
}

bool ValueBase::isDate() const
{
    return false;
}

bool ValueBase::isTime() const
{
    return false;
}

bool ValueBase::isNumeric() const
{
    return false;
}

bool ValueBase::isReferenceMarked() const
{
    return false;
}

std::string ValueBase::referenceTable() const
{
    return std::string();
}

std::string ValueBase::referenceKeyColumn() const
{
    return std::string();
}

std::string ValueBase::categoryColumn() const
{
    return std::string();
}

ValueVariant ValueBase::categoryVariant() const
{
    return ValueVariant(std::in_place_type<int>, 0);
}

std::string ValueBase::referenceValueColumn() const
{
    return std::string();
}

std::string ValueBase::columnDefinition() const
{
    return std::string();
}

std::string ValueBase::foreignTable() const
{
    return std::string();
}

std::string ValueBase::foreignColumn() const
{
    return std::string();
}

int ValueBase::load(DatabaseConnectionInterface&)
{
    return 9;
}

int ValueBase::save(DatabaseConnectionInterface&)
{
    return 0;
}

bool ValueBase::isIndexed() const
{
    return m_indexed;
}

int ValueBase::setCategoryFromVariant(const ValueVariant&)
{
    return 2;
}

void ValueBase::copyDefinitionFrom(const ValueBase& other)
{
    m_tableName = other.m_tableName;
    m_columnName = other.m_columnName;
    m_indexed = other.m_indexed;
    m_changed = other.m_changed;
}

bool ValueBase::isForeignKeyTuple() const
{
    return false;
}

const ValueBase::ColumnPairs& ValueBase::foreignKeyTupleColumns() const
{
    static const ColumnPairs none;
    return none;
}

bool ValueBase::isSearchable() const
{
    return false;
}

ColumnDescription ValueBase::columnDescription(DatabaseConnectionInterface& connection) const
{
    ColumnDescription description;
    description.tableName = m_tableName;
    description.name = m_columnName;
    description.sqlType = getSqlType(connection);
    description.primaryKey = isPrimaryKey();
    description.unique = isUnique();
    description.indexed = isIndexed();
    description.storedElsewhere = isReference();
    description.foreignKey = isForeignKey();
    if (isForeignKeyTuple()) {
        description.foreignKeyColumns.push_back(m_columnName);
        for (const auto& pair : foreignKeyTupleColumns())
            description.foreignKeyColumns.push_back(pair.first);
    }
    description.constraint = columnDefinition();
    return description;
}

bool hasChangedValues(const std::vector<ValueBase*>& columns)
{
    for (const ValueBase* column : columns) {
        if (column && column->isChanged())
            return true;
    }
    return false;
}

void clearModifiedFlags(const std::vector<ValueBase*>& columns)
{
    for (ValueBase* column : columns) {
        if (column)
            column->setChanged(false);
    }
}

} // namespace librarian
