// AddTracksJob: brings audio files into their drives' libraries. Given files and folders as URLs
// it gathers the files of a supported type (walking folders), refuses every file that is not a
// regular file on a drive registered with the library, finds out for each whether its drive's
// main database already knows it, makes library tracks for the new ones (reading their tags in
// place with UpdateTracksMetadataJob) and stores them in batches through the librarian's
// addTracks, each database's share of a batch all or nothing: a batch that cannot be written
// leaves that database as it was, is logged and makes the job end failed with an error report.
// The universal ids of every track delivered (known or new) are the job's result. Created and
// configured on the idle thread, run once on a job-controller worker, read by its creator once
// the job's end is reported. importFiles is the librarian's track import routine (the same
// steps for a list of file paths, on the calling thread).
// Target collections and lists, moving tracks found in other databases, the deck-set files of
// the sampler decks and the file-system database come later.
#pragma once

#include "library/jobs/Job.h"
#include "librarian/DatabaseInterruptor.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace librarian {
class Database;
class Librarian;
class PerformanceData;
class Track;
} // namespace librarian

class AddTracksJob : public Job
{
public:
    // New tracks and known ids are delivered when this many ids are pending, or when this long
    // passed since the last delivery, and at the last file.
    static constexpr int kBatchSize = 50;
    static constexpr int kBatchMilliseconds = 1000;

    // expandFolders true: the sources are files and folders, folders walked with all their
    // subfolders; false: the sources must be exactly one folder, whose files (not subfolders)
    // are imported. The three paths are the drive's folders for imported audio and deck sets.
    AddTracksJob(QList<QUrl> sources, bool expandFolders,
                 std::shared_ptr<librarian::Librarian> librarian, QString importedAudioPath,
                 QString samplerSetsPath, QString drumDecksPath);
    ~AddTracksJob() override;

    // Interrupts the running database work, then sets the abort flag. Any thread.
    void requestAbort() override;

    // The track import routine: library tracks for the files (tags read in place), stored with
    // librarian->addTracks into the databases of `databaseType` of their drives; flag is its
    // replace flag. 0, 12 when the librarian is gone, 29 when interrupted, or addTracks' code.
    static int importFiles(const std::weak_ptr<librarian::Librarian>& librarian,
                           const std::vector<std::string>& paths, int databaseType,
                           const librarian::DatabaseInterruptor& interruptor, bool flag);
    // Makes importFiles the librarian's track import routine.
    static void registerImportRoutine(const std::shared_ptr<librarian::Librarian>& librarian);

    // The file types that may be imported (".mp3" or "mp3"); an empty list takes the types the
    // decoders read.
    void setSupportedExtensions(const QStringList& extensions)
    {
        m_supportedExtensions = extensions;
    }
    QStringList supportedExtensions() const { return m_supportedExtensions; }
    void setReadTagsInFileSystemDatabase(bool read) { m_readTagsInFileSystemDatabase = read; }
    void setUseCurrentDevice(bool use) { m_useCurrentDevice = use; }
    void setImportSeratoData(bool import) { m_importSeratoData = import; }

    QList<QUrl> sources() const { return m_sources; }
    // The gathered files in gathering order (filled by the run).
    QStringList filePaths() const { return m_filePaths; }
    // The universal ids of every track delivered, in delivery order.
    QVector<qint64> importedIds() const { return m_importedIds; }

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    using PendingTracks =
        std::map<std::shared_ptr<librarian::Database>,
                 std::vector<std::pair<std::shared_ptr<librarian::Track>,
                                       std::shared_ptr<librarian::PerformanceData>>>>;

    QStringList gatherFiles() const;
    // Stores the new tracks of one database through the librarian (with their performance data,
    // all or nothing); 0, or the failing step's code with nothing of the batch stored.
    int writeNewTracks(const std::shared_ptr<librarian::Database>& database,
                       const PendingTracks::mapped_type& tracks);
    // Writes the pending new tracks and moves the pending ids into the result; false when the
    // abort flag stopped it.
    bool deliverBatch(PendingTracks& pendingNewTracks, std::vector<qint64>& pendingIds);

    QList<QUrl> m_sources;
    bool m_expandFolders;
    QStringList m_filePaths;
    QVector<qint64> m_importedIds;
    std::shared_ptr<librarian::Librarian> m_librarian;
    librarian::DatabaseInterruptor m_interruptor;
    QString m_importedAudioPath;
    QString m_samplerSetsPath;
    QString m_drumDecksPath;
    bool m_readTagsInFileSystemDatabase = false;
    QStringList m_supportedExtensions;
    bool m_useCurrentDevice = true;
    bool m_importSeratoData = false;
    bool m_writeFailed = false;
};
