// The referential actions of the library's foreign keys and the FOREIGN KEY clause that a
// foreign-key column contributes to its table's CREATE TABLE text. The names written into the
// clause are the row classes' own table and column names. Stateless; any thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace librarian {

// 0 none, 1 RESTRICT, 2 SET NULL, 3 SET DEFAULT, 4 CASCADE.
enum EForeignKeyAction : int {
    ForeignKeyNoAction = 0,
    ForeignKeyRestrict = 1,
    ForeignKeySetNull = 2,
    ForeignKeySetDefault = 3,
    ForeignKeyCascade = 4,
};

// The action's SQL words; empty for none (and for a number outside the list).
std::string foreignKeyActionText(EForeignKeyAction action);

// " ON DELETE <action>" for a non-zero on-delete action, then " ON UPDATE <action>" for a
// non-zero on-update action; a number outside 0..4 adds nothing (the text stays valid SQL).
std::string foreignKeyActionClause(int onDelete, int onUpdate);

// "FOREIGN KEY ( [c], [c2] ) REFERENCES T ( [r], [r2] ) " followed by " ON DELETE <action>"
// and " ON UPDATE <action>" for the actions that are set (so two blanks stand before ON).
// `companions` are the further (own column, referenced column) pairs of a composite key.
std::string foreignKeyClause(const std::string& column, const std::string& referencedTable,
                             const std::string& referencedColumn,
                             const std::vector<std::pair<std::string, std::string>>& companions,
                             EForeignKeyAction onDelete, EForeignKeyAction onUpdate);

} // namespace librarian
