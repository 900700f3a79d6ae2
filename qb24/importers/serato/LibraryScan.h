// SeratoDB::LibraryScan: reads the Serato libraries of several drives into one plain result that
// the Serato update job writes into the library: the track records by path (a later record of a
// path replaces an earlier one), the databases with their crate trees, and what was refused.
// Every path a Serato file names is checked (ForeignPath) before it is kept. Reads only; runs on
// the importer job's thread and stops between records when the abort flag is set.
#pragma once

#include "importers/ForeignPath.h"
#include "importers/serato/Database.h"
#include "importers/serato/TrackRecord.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <atomic>
#include <vector>

namespace SeratoDB {

class LibraryScan
{
public:
    struct Source
    {
        QDir seratoFolder;  // "<base>/_Serato_"
        QDir baseDirectory; // the drive root the paths are relative to
    };

    struct Result
    {
        // Keyed by the checked path's key (resolved, Unicode form C); the record's path is the
        // file's resolved path as it is on disk.
        QHash<QString, TrackRecord> tracks;
        // One per source, in source order, each with its crate tree.
        std::vector<Database> databases;
        // Sources whose "database V2" exists but gave no valid track: an error for that drive,
        // whose library tracks, lists and performance data must stay as they are.
        QStringList failedSources;
        // "<path>: <reason>" for each refused track path.
        QStringList refusedPaths;
        bool aborted = false;
    };

    static Result read(const std::vector<Source>& sources, const ForeignPath& paths,
                       const std::atomic<bool>* abort = nullptr);

    // The keys of a crate's tracks (as in Result::tracks), in file order (refused ones left out and
    // appended to `refused` when given).
    static QStringList crateTracks(const CrateNode& crate, const ForeignPath& paths,
                                   QStringList* refused = nullptr);
};

} // namespace SeratoDB
