#include "library/AddTracksJob.h"

#include "librarian/Database.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/PerformanceData.h"
#include "librarian/Track.h"
#include "library/jobs/DrivesInUseInterface.h"
#include "library/ImportFileCheck.h"
#include "library/LibraryJobGlue.h"
#include "library/UpdateTracksMetadataJob.h"
#include "tables/LoggingCategories.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

namespace {

const char* const kRunSignature =
    "virtual void AddTracksJob::run(ThreadWeaver::JobPointer, ThreadWeaver::Thread*)";

// The file-system path a source URL names: its local file, else its whole text when it has a
// scheme, else its decoded path.
QString localPathOf(const QUrl& url)
{
    if (url.isLocalFile())
        return url.toLocalFile();
    if (!url.scheme().isEmpty())
        return url.toString();
    return url.path(QUrl::FullyDecoded);
}

} // namespace

AddTracksJob::AddTracksJob(QList<QUrl> sources, bool expandFolders,
                           std::shared_ptr<librarian::Librarian> librarian,
                           QString importedAudioPath, QString samplerSetsPath,
                           QString drumDecksPath)
    : m_sources(std::move(sources)), m_expandFolders(expandFolders),
      m_librarian(std::move(librarian)), m_importedAudioPath(std::move(importedAudioPath)),
      m_samplerSetsPath(std::move(samplerSetsPath)), m_drumDecksPath(std::move(drumDecksPath))
{}

AddTracksJob::~AddTracksJob() = default;

void AddTracksJob::requestAbort()
{
    m_interruptor.interrupt();
    Job::requestAbort();
}

QStringList AddTracksJob::gatherFiles() const
{
    QStringList files;
    auto take = [&files](const QString& path) {
        if (!files.contains(path))
            files << path;
    };
    if (m_expandFolders) {
        for (const QUrl& url : m_sources) {
            if (abortFlag())
                break;
            const QString path = localPathOf(url);
            if (path.isEmpty())
                continue;
            if (QFileInfo(path).isDir()) {
                QDirIterator it(path, QDir::Files | QDir::NoDotAndDotDot,
                                QDirIterator::Subdirectories);
                while (it.hasNext() && !abortFlag()) {
                    const QString file = it.next();
                    if (ImportFileCheck::hasSupportedType(file, m_supportedExtensions))
                        take(QFileInfo(file).absoluteFilePath());
                }
            } else if (ImportFileCheck::hasSupportedType(path, m_supportedExtensions)) {
                take(path);
            }
        }
        return files;
    }
    if (m_sources.size() != 1) {
        QStringList urls;
        for (const QUrl& url : m_sources)
            urls << url.toString();
        qCWarning(lcBrellixDatabase)
            << kRunSignature
            << "Expected a single url to a folder but the following list was provided"
            << QStringLiteral("(%1)").arg(urls.join(QStringLiteral(", ")));
        return files;
    }
    const QString folder = localPathOf(m_sources.first());
    if (!QFileInfo(folder).isDir()) {
        qCWarning(lcBrellixDatabase) << kRunSignature << "Provided url is not a folder";
        return files;
    }
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext() && !abortFlag()) {
        const QString file = it.next();
        if (ImportFileCheck::hasSupportedType(file, m_supportedExtensions))
            take(QFileInfo(file).absoluteFilePath());
    }
    return files;
}

void AddTracksJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread)
{
    Q_UNUSED(thread);
    reportProgress(1.1920929e-7f);
    reportProgressMessage(QStringLiteral("Calculating..."));
    if (!m_librarian) {
        reportProgress(1.0f);
        return;
    }
    if (!m_sources.isEmpty())
        m_filePaths = gatherFiles();

    // Every drive the files lie on is in use by this job until it leaves the job controller.
    if (DrivesInUseInterface* drives = drivesInUse()) {
        QSet<QString> roots;
        for (const QString& path : m_filePaths) {
            const QString root =
                QString::fromStdString(m_librarian->getDeviceRootPath(path.toStdString()));
            if (!roots.contains(root)) {
                roots.insert(root);
                drives->addJobUsingDrive(self, root);
            }
        }
    }

    PendingTracks pendingNewTracks;
    std::vector<qint64> pendingIds;
    pendingIds.reserve(kBatchSize);
    QSet<QString> takenPaths;
    QElapsedTimer flushTimer;
    flushTimer.start();
    const int count = m_filePaths.size();
    float progress = 0.0f;
    for (int i = 0; i < count; ++i) {
        if (abortFlag()) {
            setStatus(Status_Aborted);
            break;
        }
        QString path = m_filePaths.at(i);
        if (path.startsWith(QLatin1String("/net:/")))
            path.replace(0, 6, QStringLiteral("net://"));
        const ImportFileCheck::Result check =
            ImportFileCheck::checkPath(path, *m_librarian, m_supportedExtensions);
        if (!check.accepted()) {
            qCWarning(lcBrellixDatabase) << kRunSignature << "Refusing to import" << path << ":"
                                         << ImportFileCheck::refusalText(check.refusal);
        } else if (!takenPaths.contains(check.path)) {
            takenPaths.insert(check.path);
            const std::string libraryPath =
                check.path.normalized(QString::NormalizationForm_C).toStdString();
            if (std::shared_ptr<librarian::Track> known =
                    check.database->getTrackByPath(libraryPath)) {
                pendingIds.push_back(known->getUniversalId());
            } else {
                NewTrack track = newTrackForPath(check.path);
                UpdateTracksMetadataJob metadata({track.first}, m_librarian,
                                                 UpdateTracksMetadataJob::NoPerformanceData |
                                                     UpdateTracksMetadataJob::NoRowWriting);
                metadata.blockingExecute();
                pendingNewTracks[check.database].push_back(track);
            }
        }
        if (i == count - 1 || int(pendingIds.size()) >= kBatchSize ||
            flushTimer.elapsed() > kBatchMilliseconds) {
            if (!deliverBatch(pendingNewTracks, pendingIds))
                break;
            flushTimer.restart();
        }
        progress += 1.0f / float(count);
        reportProgress(progress);
        reportProgressMessage(QStringLiteral("%1 remaining").arg(count - i));
    }
    if (status() != Status_Aborted && m_writeFailed) {
        setError(QStringLiteral("Import tracks"),
                 QStringLiteral("Some tracks could not be added to the library."));
        setStatus(Status_Failed);
    }
    reportProgress(1.0f);
}

bool AddTracksJob::deliverBatch(PendingTracks& pendingNewTracks, std::vector<qint64>& pendingIds)
{
    if (abortFlag()) {
        setStatus(Status_Aborted);
        return false;
    }
    for (const auto& entry : pendingNewTracks) {
        const int rc = writeNewTracks(entry.first, entry.second);
        if (rc != librarian::Success) {
            qCWarning(lcBrellixDatabase)
                << kRunSignature
                << "Error on adding tracks with performance data to database:" << rc;
            m_writeFailed = true;
            continue;
        }
        for (const auto& track : entry.second)
            pendingIds.push_back(track.first->getUniversalId());
    }
    pendingNewTracks.clear();
    if (abortFlag()) {
        setStatus(Status_Aborted);
        return false;
    }
    for (qint64 id : pendingIds)
        m_importedIds.push_back(id);
    pendingIds.clear();
    return true;
}

int AddTracksJob::writeNewTracks(const std::shared_ptr<librarian::Database>& database,
                                 const PendingTracks::mapped_type& tracks)
{
    if (!database || tracks.empty())
        return librarian::Success;
    if (m_interruptor.isInterrupted())
        return librarian::Interrupted;
    std::vector<std::shared_ptr<librarian::Track>> rows;
    rows.reserve(tracks.size());
    for (const auto& track : tracks)
        rows.push_back(track.first);
    // Stored in the main database of their drive - the one the check found - with an empty
    // performance-data row each, all or nothing.
    return m_librarian->addTracks(rows, false, database->getType(), m_interruptor, false);
}

int AddTracksJob::importFiles(const std::weak_ptr<librarian::Librarian>& weakLibrarian,
                              const std::vector<std::string>& paths, int databaseType,
                              const librarian::DatabaseInterruptor& interruptor, bool flag)
{
    const std::shared_ptr<librarian::Librarian> librarian = weakLibrarian.lock();
    if (!librarian)
        return librarian::Track::kTrackDatabaseGone;
    std::vector<std::shared_ptr<librarian::Track>> tracks;
    tracks.reserve(paths.size());
    for (const std::string& path : paths) {
        if (interruptor.isInterrupted())
            return librarian::Interrupted;
        NewTrack track =
            newTrackForPath(QString::fromStdString(path).normalized(QString::NormalizationForm_C));
        UpdateTracksMetadataJob metadata({track.first}, librarian,
                                         UpdateTracksMetadataJob::NoPerformanceData |
                                             UpdateTracksMetadataJob::NoRowWriting);
        metadata.blockingExecute();
        tracks.push_back(track.first);
    }
    return librarian->addTracks(tracks, false, databaseType, interruptor, flag);
}

void AddTracksJob::registerImportRoutine(const std::shared_ptr<librarian::Librarian>& librarian)
{
    if (!librarian)
        return;
    const std::weak_ptr<librarian::Librarian> weak = librarian;
    librarian->setTrackImportRoutine([weak](const std::vector<std::string>& paths, int databaseType,
                                            librarian::DatabaseInterruptor interruptor, bool flag) {
        return importFiles(weak, paths, databaseType, interruptor, flag);
    });
}
