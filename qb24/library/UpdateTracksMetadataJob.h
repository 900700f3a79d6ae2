// UpdateTracksMetadataJob: reads the tags, audio properties and file facts of tracks' audio files
// into their library track objects. For each track the full import reads the file through the
// librarian's file factory under a shared file lock (MetaDataReader over TagLib) and writes
// title, artist, album, track number, tempo, key, genre, length, comment, bitrate, year, label,
// composer, remixer, path, file name, file type, size, dates, the file-present flag and the
// album art into the track object; each updated track is kept with its performance-data record
// in pendingUpdates. The track import runs it in place (blockingExecute) for one new track with
// the options 24 (no performance data, no writing of the rows, which the import does itself).
// Created on any thread; runs on the thread that executes it.
// After the reading, the results are written into the tracks' databases (writeResultsToDatabase)
// unless the options leave that out. The quick path (options & 3), the Serato markers and the
// parallel per-track tasks come later.
#pragma once

#include "library/jobs/Job.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace librarian {
class Librarian;
class PerformanceData;
class Track;
} // namespace librarian

class UpdateTracksMetadataJob : public Job
{
public:
    // Option bits: 4 leave out the album art, 8 leave out the performance data, 16 do not write
    // the track rows.
    enum Option : int {
        NoAlbumArt = 4,
        NoPerformanceData = 8,
        NoRowWriting = 16,
    };

    using Update =
        std::pair<std::shared_ptr<librarian::Track>, std::shared_ptr<librarian::PerformanceData>>;

    UpdateTracksMetadataJob(std::vector<std::shared_ptr<librarian::Track>> tracks,
                            const std::shared_ptr<librarian::Librarian>& librarian, int options);
    ~UpdateTracksMetadataJob() override;

    int options() const { return m_options; }
    // The tracks read so far with their performance-data records, in reading order.
    std::vector<Update> pendingUpdates() const;

    // The work for one track: with the full import (options & 3 == 0) the track's file is read
    // into the track; an entry is appended to pendingUpdates unless the file could not be read.
    void updateTrackTask(const std::shared_ptr<librarian::Track>& track);
    // The job's last step: writes the results into the databases of their tracks, in three
    // passes, each left out by its option bit: the pending album art of tracks that have no
    // AlbumArt row yet (4), the changed performance-data rows per database in multi-row
    // statements of at most 800 values (8), the changed track rows per database in one
    // transaction each (16). Results whose track has no database are left out. A failed write
    // is logged and the next database is still written; nothing when aborted.
    void writeResultsToDatabase(const std::vector<Update>& results);
    // The full import of one track; null when the file could not be read, an empty record when
    // the librarian or the track is missing.
    std::shared_ptr<librarian::PerformanceData>
    importTrackMetadata(std::shared_ptr<librarian::Track> track);

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    std::vector<std::shared_ptr<librarian::Track>> m_tracks;
    std::weak_ptr<librarian::Librarian> m_librarian;
    const int m_options;
    mutable std::mutex m_pendingUpdatesMutex;
    std::vector<Update> m_pendingUpdates;
    int m_processedCount = 0;
};
