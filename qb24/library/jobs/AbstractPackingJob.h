// AbstractPackingJob: the base of the jobs that bring tracks onto another drive. It keeps the
// drives whose files it still has to read or write registered with the job controller (given
// back one drive at a time as its last pending file is handled), hands its abort flag to file
// gatherers, and copies audio files into the destination's music folder: a same file already
// there is reused (exact name, size and CRC-32), a different file keeps its name and the copy
// gets "name (2).ext", and every copy streams into a temporary file in the target folder that
// replaces the target by rename only when complete. Runs on a job-controller worker thread.
#pragma once

#include "library/jobs/Job.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace librarian {
class Database;
class Librarian;
class PerformanceData;
class Track;
} // namespace librarian

// One work item of a packing job: the source it stands for and, once known, its destination row.
struct PackingEntry
{
    QString path;                                // the source file
    std::shared_ptr<librarian::Track> track;     // the source track; null for an unknown file
    std::shared_ptr<librarian::Track> copy;      // the destination track; null until known
    std::shared_ptr<librarian::PerformanceData> performanceData;
    long long universalId = -1;                  // the source track's universal id
    bool isNew = false;                          // the destination row is not stored yet
    int position = 0;                            // the place in the target list, from 1
};

class AbstractPackingJob : public Job
{
public:
    // Results of copyFile.
    enum CopyResult {
        Copied = 0,          // copied, or the same file is already there, or left alone
        Replaced = 1,        // an older copy inside the music folder was replaced
        CopyFailed = 2,      // reading or writing failed; an existing target is unchanged
        SourceMissing = 3,   // the source file does not exist
        FolderFailed = 4,    // the target folder cannot be created
        RemoveFailed = 5     // the older copy cannot be replaced
    };

    // destinationRootPath gets a trailing "/"; the music folder is "<root>/Music/".
    explicit AbstractPackingJob(const QString& destinationRootPath);
    ~AbstractPackingJob() override;

    QString destinationRootPath() const { return m_destinationRootPath; }
    QString musicFolder() const { return m_musicFolder; }

    // The start of a run: keeps the job pointer for the drive registry and registers the
    // destination drive.
    void beginPacking(ThreadWeaver::JobPointer self);
    // A file the job still has to handle: its drive is registered on its first pending file.
    void registerFile(const QString& path);
    // A handled file: its drive is unregistered when this was its last pending file. A path that
    // is not pending changes nothing.
    void releaseFile(const QString& path);
    // The end of a run: every drive still registered is unregistered, in drive order, and the
    // job pointer kept by beginPacking is dropped.
    void releaseAllDrives();
    // The drive roots with pending files, each with its pending paths.
    QMap<QString, QStringList> pendingFilesByDrive() const { return m_drivesInUseMap; }

    // Whether the job was asked to abort; given to long folder scans.
    std::function<bool()> abortTest();

    // Publishes "%1 Track remaining" / "%1 Tracks remaining".
    virtual void reportRemaining(int count);

    // The first of existingFiles that has exactly the source's file name and size and the same
    // CRC-32; empty when none (or the source does not exist).
    static QString findExistingCopy(const QStringList& existingFiles, const QString& source);
    // The CRC-32 (as zlib computes it) of a file's content, read in blocks; false when the file
    // cannot be read.
    static bool fileCrc32(const QString& path, std::uint32_t& crc);
    // The path to copy the source to in place of destination: destination itself when it is
    // free or already holds the same file (size and CRC-32); otherwise the first free or same
    // "<folder><base> (n)<ext>" for n = 2, 3, ... An occupied name is never taken for another
    // file.
    static QString collisionFreePath(const QString& source, const QString& destination,
                                     const QString& folder);
    // Where a file that no library knows is packed: the file itself when it already lies on the
    // destination; else an existing copy among existingFiles; else "<music>/<artist>/<album>/"
    // from its tags (the unknown-artist and unknown-album folders when they cannot be read) with
    // its file name, moved on to "name (n).ext" when a different file holds that name.
    QString destinationPathForFile(const QString& path, const QStringList& existingFiles,
                                   const QString& destinationDatabaseRoot) const;
    // The sources, given by subclasses: universal track ids, else tracks of any database.
    void setUniversalIds(std::vector<long long> universalIds)
    {
        m_universalIds = std::move(universalIds);
    }
    void setTracks(std::vector<std::shared_ptr<librarian::Track>> tracks)
    {
        m_tracks = std::move(tracks);
    }
    // Builds the work list from the first non-empty source, numbered 1, 2, 3 ... (an id without a
    // track makes no entry): a track already on the destination is its own copy, any other finds
    // its earlier packed copy there. Progress runs to 0.3. 0, or 2 when aborted (status Aborted).
    int gatherEntries(librarian::Librarian& librarian,
                      const std::shared_ptr<librarian::Database>& destination);
    const std::vector<PackingEntry>& entries() const { return m_entries; }
    // Drops every entry whose track is a packed copy of a track also in the work list, so only
    // the original is packed. Progress runs from 0.05 to 0.10; an abort stops it (status
    // Aborted).
    void removeCopiesOfListedOriginals(librarian::Librarian& librarian);

    // Whether two entries end as one destination track: equal universal ids (not -1), else
    // destination tracks with equal artist, album and file name. Entries without a destination
    // track are never the same.
    static bool isSameDestinationTrack(const PackingEntry& a, const PackingEntry& b);
    // The index of the first entry of entries that is the same destination track; otherwise a
    // copy of entry is appended and -1 returned.
    static int findOrAppendEntry(const PackingEntry& entry, std::vector<PackingEntry>& entries);

    // Copies source to target. A target of the source's size is taken as the copy (Copied). A
    // target of another size is replaced only inside the music folder (Replaced); elsewhere it is
    // left alone (Copied, with a warning). The copy streams through a temporary file beside the
    // target, so a failure leaves any existing target as it was and no partial file.
    CopyResult copyFile(const QString& source, const QString& target) const;

protected:
    ThreadWeaver::JobPointer self() const { return m_self; }

private:
    QString m_destinationRootPath;
    QString m_musicFolder;
    ThreadWeaver::JobPointer m_self;
    QMap<QString, QStringList> m_drivesInUseMap;
    std::vector<long long> m_universalIds;
    std::vector<std::shared_ptr<librarian::Track>> m_tracks;
    std::vector<PackingEntry> m_entries;
};
