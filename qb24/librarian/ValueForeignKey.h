// librarian::ValueForeignKey<K, R>: a column of type K (long long or int) that refers to a
// column of the row class R. It contributes its FOREIGN KEY clause to the table's CREATE TABLE
// text and carries a default row of class R. ForeignKeyTarget<K, R> names the referenced table
// and column of each pairing (further pairings add their own specialisation). Used by the thread
// that holds the row.
#pragma once

#include "librarian/ForeignKeyClause.h"
#include "librarian/Value.h"

namespace librarian {

class AlbumArt;
class List;
class Track;

// The referenced table and column of a foreign key of type K to rows of class R.
template <class K, class R>
struct ForeignKeyTarget;

template <>
struct ForeignKeyTarget<long long, List>
{
    static const char* table() { return "List"; }
    static const char* column() { return "id"; }
};

template <>
struct ForeignKeyTarget<int, List>
{
    static const char* table() { return "List"; }
    static const char* column() { return "type"; }
};

template <>
struct ForeignKeyTarget<long long, Track>
{
    static const char* table() { return "Track"; }
    static const char* column() { return "id"; }
};

template <>
struct ForeignKeyTarget<long long, AlbumArt>
{
    static const char* table() { return "AlbumArt"; }
    static const char* column() { return "id"; }
};

template <class K, class R>
class ValueForeignKey : public Value<K>
{
public:
    // Refers to the table and column that ForeignKeyTarget<K, R> names.
    ValueForeignKey(std::string tableName, std::string columnName,
                    const EForeignKeyAction& onDelete, const EForeignKeyAction& onUpdate)
        : ValueForeignKey(std::move(tableName), std::move(columnName),
                          ForeignKeyTarget<K, R>::table(), ForeignKeyTarget<K, R>::column(),
                          onDelete, onUpdate)
    {}
    // Refers to the given table and column.
    ValueForeignKey(std::string tableName, std::string columnName, std::string referencedTable,
                    std::string referencedColumn, const EForeignKeyAction& onDelete,
                    const EForeignKeyAction& onUpdate)
        : Value<K>(std::move(tableName), std::move(columnName), false),
          m_referencedTable(std::move(referencedTable)),
          m_referencedColumn(std::move(referencedColumn))
    {
        m_constraint = foreignKeyClause(this->m_columnName, m_referencedTable, m_referencedColumn,
                                        {}, onDelete, onUpdate);
    }

    bool isForeignKey() const override { return true; }
    std::string columnDefinition() const override { return m_constraint; }
    std::string foreignTable() const override { return m_referencedTable; }
    std::string foreignColumn() const override { return m_referencedColumn; }

    // A new default row of the referenced class.
    virtual R createReferencedRow() const { return R(); }
    // The value bound for the referenced row: always the 32-bit 0.
    virtual ValueVariant referencedVariant() const
    {
        return ValueVariant(std::in_place_type<int>, 0);
    }

    // As Value<K>::copyFrom, then the clause, the referenced names and the referenced row.
    void copyFrom(const ValueForeignKey& other)
    {
        Value<K>::copyFrom(other);
        m_constraint = other.m_constraint;
        m_referencedTable = other.m_referencedTable;
        m_referencedColumn = other.m_referencedColumn;
        m_referencedRow = other.m_referencedRow;
    }
    using Value<K>::copyFrom;
    using Value<K>::operator=;

    const R& referencedRow() const { return m_referencedRow; }
    R& referencedRow() { return m_referencedRow; }

protected:
    std::string m_constraint;
    std::string m_referencedTable;
    std::string m_referencedColumn;
    R m_referencedRow{};
};

} // namespace librarian
