// Helpers of the table tests: a library database in a temporary drive folder whose files get
// the real schema, a seeder that generates tracks and lists with varied values, and small
// queries through the sqlite3 shell and through a connection.
#pragma once

#include "LibraryFixture.h"

#include "librarian/List.h"
#include "librarian/Track.h"

#include <memory>
#include <string>
#include <vector>

namespace tabletest {

// Tracks with generated keys (id NULL), unique paths under "Music/", every property set from a
// pseudo-random sequence of `seed` (titles, artists, tempo, key, rating, dates, flags) and one
// of three pictures. `first` numbers the paths, so two calls with different `first` never clash.
std::vector<std::shared_ptr<librarian::Track>> seedTracks(int count, unsigned seed, int first = 1);
// Lists of every type with generated ids, titles "List <n>" and varied folder flags.
std::vector<std::shared_ptr<librarian::List>> seedLists(int count, unsigned seed, int first = 1);

// Every column-table value of two rows, compared as bound variants (a gtest expectation).
void expectSameValues(const librarian::Track& expected, const librarian::Track& actual);

class TableFixture
{
public:
    explicit TableFixture(const std::string& folder = "drive/Korvel Library");

    // A new lease of the meta-data file.
    std::shared_ptr<librarian::DatabaseConnectionInterface> meta();
    std::string metaPath() const;
    // "ok" when the sqlite3 shell finds the meta-data file sound.
    QString integrity() const;
    // One number through the shell (the file as other processes see it).
    long long shellNumber(const std::string& sql) const;
    // One column of a query through a lease of this thread.
    std::vector<std::string> column(const std::string& sql);
    // Inserts every track with its own insert; the first failure is returned.
    int insertAll(const std::vector<std::shared_ptr<librarian::Track>>& tracks);

    libtest::LibraryFixture fixture;
    std::string folder;
    std::shared_ptr<librarian::Database> database;
};

} // namespace tabletest
