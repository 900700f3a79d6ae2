// librarian::MappingClassBase: the interface of every library row class (one class per table,
// named after it). A row holds one column-value object per column; generic code reaches them
// only through this interface, in the class's column-table order. Here live the operations that
// work on any row class: the single-row insert that generates missing keys, the multi-row batch
// insert, the maximum of a key column, reading rows by key, deleting rows by key values,
// clearing changed marks and creating a missing table. A row carries no lock: it is used by one
// thread at a time, with a connection leased to that thread.
#pragma once

#include "librarian/ValueIterator.h"
#include "librarian/ValueVariant.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace librarian {

class DatabaseConnectionInterface;
class StatementInterface;
class ValueBase;
struct ColumnDescription;

class MappingClassBase
{
    friend class MappingClassSelection;

public:
    // Statement cache ids of the generic statements.
    static constexpr int kInsertId = 0;
    static constexpr int kSelectWhereId = 1;
    static constexpr int kExistsId = 23;
    static constexpr int kSelectMaxId = 47;
    // Status codes of the row layer.
    static constexpr int kKeyNotUsable = 49;    // a key value that an existence test cannot compare
    static constexpr int kKeyNotGenerated = 93; // a NULL primary key that is not to be generated
    // Attempts of one insert whose generated key was taken by another writer meanwhile; after
    // the last one the constraint violation (92) is answered.
    static constexpr int kMaxInsertAttempts = 32;

    MappingClassBase() = default;
    MappingClassBase(const MappingClassBase&) = default;
    MappingClassBase& operator=(const MappingClassBase&) = default;
    virtual ~MappingClassBase();

    // The class's static table name (the class name without namespace).
    virtual const std::string& getTableName() const = 0;
    // Iterators over the column table, at index 0.
    virtual ValueIterator<MappingClassBase> getValues() = 0;
    virtual ValueIterator<const MappingClassBase> getValues() const = 0;
    // Writes the row as a new row of its table: 0, or the failure's status.
    virtual int insert(DatabaseConnectionInterface& connection) = 0;
    // Whether a batch insert may replace a stored row of the same key ("OR REPLACE"). A table
    // whose rows are the target of cascading foreign keys answers false: replacing would delete
    // what hangs on the row (a batch then fails with 92 on a taken key instead).
    virtual bool mayBeReplaced() const { return true; }

    // Size of the column table and the column value at a position of it (null past the end).
    virtual std::size_t valueCount() const = 0;
    virtual ValueBase* valueAt(std::size_t index) = 0;
    virtual const ValueBase* valueAt(std::size_t index) const = 0;

    // The column values in column-table order.
    std::vector<ValueBase*> getColumns();
    std::vector<const ValueBase*> getColumns() const;
    // What table creation needs of every column, in column-table order.
    std::vector<ColumnDescription>
    columnDescriptions(DatabaseConnectionInterface& connection) const;
    // Marks every column of the column table unchanged.
    void clearModifiedFlags();
    // True when a column of the column table is marked changed.
    bool hasModifiedValues() const;

    // Reads the row whose primary-key columns equal this row's into this row: the table's own
    // columns, then every category value from its side table; the changed marks are cleared.
    // 9 when there is no such row.
    int loadByPrimaryKey(DatabaseConnectionInterface& connection);

    // The highest stored value of a key column ("SELECT MAX(...)", cached per connection). An
    // empty table gives the zero of the column's kind.
    static int selectMax(const ValueBase& column, DatabaseConnectionInterface& connection,
                         ValueVariant& result);

    // Deletes, in one statement, every row whose key columns equal one of the given value lists
    // (one list per row, one value per key column). No columns or no rows: 0, nothing run.
    static int deleteRows(DatabaseConnectionInterface& connection,
                          const std::vector<const ValueBase*>& keyColumns,
                          const std::vector<std::vector<ValueVariant>>& rows);

    // Inserts rows of one class with one multi-row INSERT ("OR REPLACE" with `replace`, when the
    // class allows it, else "OR ABORT");
    // missing keys are generated from the column's maximum. The category values are written
    // after the rows, by multi-row statements per side table (rows that got a generated key
    // get no side rows for their NULL values). All of it happens atomically: on failure the file is
    // as before the call, the rows keep their keys and changed marks, and the failure's status is
    // returned. On success the rows hold their keys and report no changes.
    template <class T>
    static int insertBatch(DatabaseConnectionInterface& connection,
                           const std::vector<std::shared_ptr<T>>& rows, bool replace)
    {
        return insertBatchRows(connection, toBaseRows(rows), replace);
    }
    // The batch writer: cuts the rows into statements that bind at most 800 values each, uses
    // "OR REPLACE" when every row has its keys (and the class allows it), and writes all chunks
    // atomically.
    template <class T>
    static int insertBatchInChunks(DatabaseConnectionInterface& connection,
                                   const std::vector<std::shared_ptr<T>>& rows)
    {
        return insertChunkedRows(connection, toBaseRows(rows));
    }
    // Creates T's table (and its indexes) from a default row's columns unless a table or view
    // of that name exists: 0, or the creation's status.
    template <class T>
    static int createTableIfMissing(DatabaseConnectionInterface& connection)
    {
        T row;
        return createTableOfRow(connection, row);
    }

    // Non-template forms of the above.
    static int insertBatchRows(DatabaseConnectionInterface& connection,
                               const std::vector<MappingClassBase*>& rows, bool replace);
    static int insertChunkedRows(DatabaseConnectionInterface& connection,
                                 const std::vector<MappingClassBase*>& rows);
    static int createTableOfRow(DatabaseConnectionInterface& connection,
                                const MappingClassBase& row);

protected:
    // The single-row insert shared by every row class.
    int insertRow(DatabaseConnectionInterface& connection);
    // Reads the current result row of `statement` into this row: the table's own columns by
    // position, then the category values from their side tables; clears the changed marks.
    int readRow(StatementInterface& statement, DatabaseConnectionInterface& connection);
    // The SELECT of the table's own columns for rows whose `conditions` columns equal bound
    // values (text compared without case unless caseSensitive), cached per connection.
    static int prepareSelectWhere(DatabaseConnectionInterface& connection,
                                  const MappingClassBase& prototype,
                                  const std::vector<const ValueBase*>& conditions,
                                  bool caseSensitive,
                                  std::shared_ptr<StatementInterface>& statement);
    // Existence of a row whose key columns equal the values of `keys` ("SELECT EXISTS").
    static int existsRow(DatabaseConnectionInterface& connection, const std::string& tableName,
                         const std::vector<const ValueBase*>& keys, bool& exists);

private:
    template <class T>
    static std::vector<MappingClassBase*> toBaseRows(const std::vector<std::shared_ptr<T>>& rows)
    {
        std::vector<MappingClassBase*> result;
        result.reserve(rows.size());
        for (const std::shared_ptr<T>& row : rows)
            result.push_back(row.get());
        return result;
    }
};

} // namespace librarian
