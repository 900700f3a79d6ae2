// librarian::ValueForeignKeyTuple<K, R>: one column of a composite foreign key (for example the
// list id and list type that together refer to a List row). Its clause names all columns of the
// key on both sides; table creation writes it once per key. Used by the thread that holds the row.
#pragma once

#include "librarian/ValueForeignKey.h"

namespace librarian {

template <class K, class R>
class ValueForeignKeyTuple : public ValueForeignKey<K, R>
{
public:
    using ColumnPairs = ValueBase::ColumnPairs;

    // `companions`: the key's further columns as (column of this table, referenced column), in
    // the order the clause lists them.
    ValueForeignKeyTuple(std::string tableName, std::string columnName,
                         const EForeignKeyAction& onDelete, const EForeignKeyAction& onUpdate,
                         ColumnPairs companions)
        : ValueForeignKey<K, R>(std::move(tableName), std::move(columnName), onDelete, onUpdate),
          m_companions(std::move(companions))
    {
        this->m_constraint =
            foreignKeyClause(this->m_columnName, this->m_referencedTable, this->m_referencedColumn,
                             m_companions, onDelete, onUpdate);
    }
    // The same with the referenced table and column given.
    ValueForeignKeyTuple(std::string tableName, std::string columnName, std::string referencedTable,
                         std::string referencedColumn, const EForeignKeyAction& onDelete,
                         const EForeignKeyAction& onUpdate, ColumnPairs companions)
        : ValueForeignKey<K, R>(std::move(tableName), std::move(columnName),
                                std::move(referencedTable), std::move(referencedColumn), onDelete,
                                onUpdate),
          m_companions(std::move(companions))
    {
        this->m_constraint =
            foreignKeyClause(this->m_columnName, this->m_referencedTable, this->m_referencedColumn,
                             m_companions, onDelete, onUpdate);
    }

    bool isForeignKeyTuple() const override { return true; }
    const ColumnPairs& foreignKeyTupleColumns() const override { return m_companions; }

    // Takes over the companions, then copies as ValueForeignKey::copyFrom.
    void copyFrom(const ValueForeignKeyTuple& other)
    {
        m_companions = other.m_companions;
        ValueForeignKey<K, R>::copyFrom(other);
    }
    using ValueForeignKey<K, R>::copyFrom;
    using ValueForeignKey<K, R>::operator=;

private:
    ColumnPairs m_companions;
};

} // namespace librarian
