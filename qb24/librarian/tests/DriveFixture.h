// A librarian with drive folders below a temporary mount root: each drive's "Korvel Library"
// databases are created by the library code with the real schema, and tracks are put in by the
// seeder through the library's own insert.
#pragma once

#include "TableFixture.h"

#include "librarian/Database.h"
#include "librarian/Librarian.h"
#include "librarian/Track.h"

#include <memory>
#include <string>
#include <vector>

namespace drivetest {

class DriveFixture
{
public:
    DriveFixture();

    librarian::Librarian& librarian() { return *fixture.librarian; }
    std::string mountRoot() const;
    // A drive folder below the mount root (made when missing).
    std::string drive(const std::string& name) const;
    // The main database of the drive, created on first request.
    std::shared_ptr<librarian::Database> mainDatabase(const std::string& driveName);
    // A database of another kind in the drive's "Korvel Library" folder.
    std::shared_ptr<librarian::Database> databaseOfKind(const std::string& driveName, int kind);
    // Generated tracks inserted in one transaction; they come back with their ids.
    std::vector<std::shared_ptr<librarian::Track>>
    seed(const std::shared_ptr<librarian::Database>& database, int count, unsigned seedValue,
         int first = 1);
    // The sqlite3 shell's integrity answer for the database's meta-data file.
    static QString integrity(const std::shared_ptr<librarian::Database>& database);
    static std::string metaFile(const std::shared_ptr<librarian::Database>& database);

    libtest::LibraryFixture fixture;
};

} // namespace drivetest
