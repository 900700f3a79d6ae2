// Libraries of older schema versions for the migration tests, made by the library's own code:
// the current tables from the mapping classes, filled through the library's inserts and list
// operations, then stripped of what the later migration steps add (one table in the source, one
// line per step) and stamped with the old version. What the builder wrote is the oracle: every
// row of every table, read back in the columns the old version has.
#pragma once

#include "librarian/DatabaseVersion.h"
#include "librarian/Librarian.h"

#include <QByteArray>

#include <array>
#include <map>
#include <optional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

namespace migrationtest {

// The rows of one table as text (one line per row, in rowid order) in the given columns.
struct TableRows
{
    std::vector<std::string> columns;
    std::vector<std::string> rows;

    bool operator==(const TableRows& other) const
    {
        return columns == other.columns && rows == other.rows;
    }
};
// Gtest prints a table as its columns and rows.
void PrintTo(const TableRows& rows, std::ostream* out);
using Snapshot = std::map<std::string, TableRows>;

// The stored performance-data values of the oldest libraries, written by the test itself from
// the layouts the old players used (stream fields big-endian through QDataStream, raw fields
// little-endian).
struct OldBlobs
{
    // Beat description up to 1.1.0 (compressed): has first beats, rate, count, [first beats],
    // tempos.
    static QByteArray beatData(bool hasFirstBeats, qint32 sampleRate, qint64 sampleCount,
                               qint64 firstBeat1, qint64 firstBeat2, double tempo1, double tempo2);
    // One anchor of a 1.2.0 grid.
    struct Anchor
    {
        double position;
        quint32 beatsToNext;
        quint32 beatIndex;
    };
    // Beat value of 1.2.0 (compressed): rate, count, length flag, grid 2 and grid 1.
    static QByteArray beatData120(double sampleRate, double sampleCount,
                                  const std::array<Anchor, 2>& grid1,
                                  const std::array<Anchor, 2>& grid2);
    struct Region
    {
        std::string name;
        double loopIn;
        double loopOut;
        bool inSet;
        bool outSet;
    };
    // Loop regions (the same bytes in every version): count, then the regions.
    static QByteArray loops(const std::vector<Region>& regions);
    struct Cue
    {
        std::string name;
        qint64 position;
    };
    // Quick cues of 1.1.0 (integer positions) or 1.2.0 (double positions).
    static QByteArray quickCues(const std::vector<Cue>& cues, qint64 mainCue1, bool flag,
                                qint64 mainCue2, bool doubles);

    // The three values of the builder's track `id` as a library of `version` stores them (from
    // 1.2.0 on, what the migration of an older library must leave); none where NULL.
    static std::array<std::optional<QByteArray>, 3> ofTrack(long long id,
                                                            const librarian::DatabaseVersion& version);
};

class OldLibraryBuilder
{
public:
    // The old versions the builder makes.
    static std::vector<librarian::DatabaseVersion> versions();

    // Makes the main database files (m.db, p.db) of the library folder `folder` at `version`
    // with `tracks` tracks (paths "../Music/<n>.mp3"; the files exist, with 1000 + n bytes,
    // except every tenth, or none without writeTrackFiles), two playlists, a history list and a
    // crate tree with entries. False with the reason in *failure. The files are closed when it
    // returns.
    static bool build(const std::shared_ptr<librarian::Librarian>& librarian,
                      const std::string& folder, const librarian::DatabaseVersion& version,
                      int tracks, std::string* failure, bool writeTrackFiles = true);

    // Every row of every table of a database file, in its own columns.
    static Snapshot snapshot(const std::string& file);
    // The rows of a built old meta (or performance) database as the steps that rewrite data
    // must leave them (rows of vanished tracks gone, lists recounted, paths mapped, AAC file
    // types, analysed tempi), in the old file's own columns.
    static Snapshot expectedAfterMigration(const std::string& file,
                                           const librarian::DatabaseVersion& version,
                                           bool performance = false);
    // The rows of the tables of `like` read from `file` in the columns of `like`.
    static Snapshot snapshotLike(const std::string& file, const Snapshot& like);
    // The schema of a file as sorted lines: each table by its columns (name, type, key, not
    // null) and foreign keys, each index, view and trigger by its SQL with blanks collapsed;
    // without the library's own indexes and SQLite's own objects.
    static std::vector<std::string> schema(const std::string& file);
    // Runs one statement on a file through its own connection: the first column of every row.
    static std::vector<std::string> query(const std::string& file, const std::string& sql);
};

} // namespace migrationtest
