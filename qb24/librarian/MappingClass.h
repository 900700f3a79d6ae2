// librarian::MappingClass<T>: the base of every row class T (Track, List, AlbumArt ...). It
// answers MappingClassBase's column interface from T's static column table (T::columnTable(),
// one accessor per persistent column in column-table order) and T's static table name
// (T::kTableName), and adds the generic operations that are typed by T: the existence test of
// a row by key values and the selection of rows by column values. Used by the thread that holds
// the row.
#pragma once

#include "librarian/MappingClassBase.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace librarian {

class MappingClassSelection
{
public:
    using MakeRow = std::function<std::shared_ptr<MappingClassBase>()>;
    using AppendRow = std::function<void(const std::shared_ptr<MappingClassBase>&)>;

    // Runs the cached SELECT of the prototype's table for the condition columns' values and
    // hands every row read to `append` (rows are made by `makeRow`). 0 at the end of the rows,
    // otherwise the failing status; rows appended before a failure stay appended.
    static int selectWhere(DatabaseConnectionInterface& connection,
                           const MappingClassBase& prototype,
                           const std::vector<const ValueBase*>& conditions, bool caseSensitive,
                           const MakeRow& makeRow, const AppendRow& append);
};

template <class T>
class MappingClass : public MappingClassBase
{
public:
    // Locates one persistent column of a T row.
    using ColumnAccessor = ValueBase& (*)(T&);
    using ColumnTable = std::vector<ColumnAccessor>;

    const std::string& getTableName() const override { return T::kTableName; }
    ValueIterator<MappingClassBase> getValues() override
    {
        return ValueIterator<MappingClassBase>(*this);
    }
    ValueIterator<const MappingClassBase> getValues() const override
    {
        return ValueIterator<const MappingClassBase>(*this);
    }
    // The typed walk over this row.
    ValueIterator<T> values() { return ValueIterator<T>(static_cast<T&>(*this)); }
    int insert(DatabaseConnectionInterface& connection) override { return insertRow(connection); }

    std::size_t valueCount() const override { return T::columnTable().size(); }
    ValueBase* valueAt(std::size_t index) override
    {
        const ColumnTable& table = T::columnTable();
        return index < table.size() ? &table[index](static_cast<T&>(*this)) : nullptr;
    }
    const ValueBase* valueAt(std::size_t index) const override
    {
        const ColumnTable& table = T::columnTable();
        return index < table.size() ? &table[index](const_cast<T&>(static_cast<const T&>(*this)))
                                    : nullptr;
    }

    // Whether a row of T's table has the values of the given key columns (compared with "=",
    // in the given order): 0 with the answer; 49 for a missing or category-referenced key.
    static int exists(const std::vector<const ValueBase*>& keys,
                      DatabaseConnectionInterface& connection, bool& found)
    {
        return existsRow(connection, T::kTableName, keys, found);
    }

    // Inserts the row unless a row with the values of the given columns is stored already (0
    // and nothing written then): the insert of the link tables, whose rows are only pairs.
    int insertUnlessStored(DatabaseConnectionInterface& connection,
                           const std::vector<const ValueBase*>& columns)
    {
        bool found = false;
        const int rc = exists(columns, connection, found);
        if (rc != 0)
            return rc;
        return found ? 0 : insertRow(connection);
    }

    // Appends every row of T's table whose condition columns equal the conditions' values
    // (texts compared without regard to case unless caseSensitive), in the order the database
    // yields them. No conditions: 0 and nothing appended.
    static int selectWhere(const std::vector<const ValueBase*>& conditions, bool caseSensitive,
                           DatabaseConnectionInterface& connection,
                           std::vector<std::shared_ptr<T>>& rows)
    {
        if (conditions.empty())
            return 0;
        const T prototype;
        return MappingClassSelection::selectWhere(
            connection, prototype, conditions, caseSensitive, [] { return std::make_shared<T>(); },
            [&rows](const std::shared_ptr<MappingClassBase>& row) {
                rows.push_back(std::static_pointer_cast<T>(row));
            });
    }
};

} // namespace librarian
