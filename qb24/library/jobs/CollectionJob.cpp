#include "library/jobs/CollectionJob.h"

#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "librarian/TrackCollection.h"
#include "library/jobs/DriveInUseScope.h"
#include "tables/LoggingCategories.h"

#include <QElapsedTimer>

#include <threadweaver/resourcerestrictionpolicy.h>

namespace {

constexpr int kNoSuchCrate = 82;

std::vector<std::string> utf8Names(const QStringList& names)
{
    std::vector<std::string> result;
    result.reserve(std::size_t(names.size()));
    for (const QString& name : names)
        result.push_back(name.normalized(QString::NormalizationForm_C).toStdString());
    return result;
}

} // namespace

CollectionJob::CollectionJob(Settings settings) : m_settings(std::move(settings)) {}

CollectionJob::~CollectionJob() = default;

void CollectionJob::requestAbort()
{
    m_interruptor.interrupt();
    Job::requestAbort();
}

ThreadWeaver::QueuePolicy* CollectionJob::queuePolicy()
{
    static ThreadWeaver::ResourceRestrictionPolicy policy(1);
    return &policy;
}

std::vector<std::string> CollectionJob::searchWords(const QString& searchString)
{
    std::vector<std::string> words;
    const QStringList parts = searchString.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        words.push_back(part.normalized(QString::NormalizationForm_C).toStdString());
    return words;
}

void CollectionJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread*)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<DriveInUseScope> driveUse;
    if ((m_settings.trackCollectionType & librarian::TrackCollection::FileSystemSource) == 0) {
        const QString root =
            m_settings.device ? QString::fromStdString(m_settings.device->rootPath()) : QString();
        driveUse = std::make_unique<DriveInUseScope>(drivesInUse(), self, root);
    }
    reportProgress(self, -1.0f);

    const std::shared_ptr<librarian::Librarian> librarian = m_settings.librarian;
    const bool searching = !m_settings.searchString.isEmpty();
    m_workingCollection =
        searching ? m_settings.collectionToSearchWithin : m_settings.collectionForResult;
    if (librarian && (!m_workingCollection || (searching && !m_workingCollection->isComplete())))
        m_workingCollection =
            librarian::TrackCollection::create(librarian, m_settings.trackCollectionType, true);

    bool succeeded = false;
    if (m_workingCollection && m_settings.collectionForResult && librarian) {
        m_workingCollection->setSorting(m_settings.sorting);
        bool searchAfterwards = true;
        succeeded = m_workingCollection->isComplete() ||
                    fillFromSource(m_workingCollection, searchAfterwards);
        if (succeeded && searching && searchAfterwards && !abortFlag())
            search(m_workingCollection);
    }

    const std::shared_ptr<librarian::TrackCollection>& result = m_settings.collectionForResult;
    qCDebug(lcBrellixDatabaseCollector)
        << "Final track collection size:" << (result ? result->size() : 0u);
    setStatus(succeeded && result && result->isComplete() ? Status_Success : Status_Aborted);
    qCDebug(lcBrellixDatabaseCollector) << "CollectionJob took" << timer.elapsed() << "ms";
}

bool CollectionJob::fillFromSource(const std::shared_ptr<librarian::TrackCollection>& working,
                                   bool& searchAfterwards)
{
    switch (m_settings.trackCollectionType & kSourceMask) {
    case librarian::TrackCollection::FileSystemSource: {
        if (!m_settings.searchString.isEmpty())
            return true;
        searchAfterwards = false;
        const std::shared_ptr<librarian::TrackCollection>& source =
            m_settings.collectionToSearchWithin;
        if (source && source->getSorting() != m_settings.sorting) {
            m_workingCollection = source;
            if (!abortFlag())
                librarian::TrackCollection::rebuildWithSorting(
                    *source, m_settings.sorting, m_settings.collectionForResult, m_interruptor);
        }
        return true;
    }
    case librarian::TrackCollection::NumberedListSource:
    case librarian::TrackCollection::HistoryListSource: {
        const bool ok = processList(working);
        searchAfterwards = ok;
        return ok;
    }
    case librarian::TrackCollection::CrateSource: return processCrate(working);
    default: return true;
    }
}

bool CollectionJob::processList(const std::shared_ptr<librarian::TrackCollection>& working)
{
    const std::shared_ptr<librarian::List> list =
        m_settings.librarian->getListByUniversalId(m_settings.listId);
    if (!list)
        return false;
    std::shared_ptr<librarian::TrackCollection> target = working;
    const int rc = list->fillTrackCollection(target, m_settings.sorting, m_interruptor);
    if (rc != librarian::Success && rc != librarian::Interrupted) {
        qCWarning(lcBrellixDatabaseCollector)
            << "Failed to retrieve tracks of playlist. errorCode: " << rc;
        return false;
    }
    return rc == librarian::Success;
}

bool CollectionJob::processCrate(const std::shared_ptr<librarian::TrackCollection>& working)
{
    if (abortFlag())
        return false;
    const std::vector<std::string> path = utf8Names(m_settings.listPath);
    const int databaseMask = m_settings.databaseType == librarian::SeratoDatabase
                                 ? int(librarian::SeratoDatabase)
                                 : int(librarian::MainDatabase);
    const std::shared_ptr<librarian::List> crate = librarian::List::create();
    librarian::Librarian& library = *m_settings.librarian;
    int rc = librarian::Success;
    if (m_settings.device) {
        working->setDevice(m_settings.device);
        if (m_settings.databaseType == librarian::SeratoDatabase) {
            qCWarning(lcBrellixDatabaseCollector) << "INVALIDDDDD";
            return false;
        }
        if (path.empty()) {
            // The root of the crates: every track of the drive's library.
            rc = library.getList(librarian::Crate, path, databaseMask, *crate);
            crate->addDevice(m_settings.device);
        } else {
            rc = library.findListOnDevice(m_settings.device, librarian::Crate, path, databaseMask,
                                          crate);
        }
    } else {
        rc = library.getList(librarian::Crate, path, databaseMask, *crate);
    }

    if (rc == librarian::Success) {
        const std::shared_ptr<librarian::TrackCollection> filled = librarian::collectCrateTracks(
            crate, databaseMask, working, m_settings.sorting, m_interruptor);
        if (!filled)
            return false;
    } else if (rc == kNoSuchCrate || rc == librarian::NoMoreRows) {
        // A crate that is not there shows as an empty, complete list.
        working->setSorting(m_settings.sorting);
        working->setSourceList(crate);
        working->updateTotals(true, m_interruptor);
    } else {
        qCWarning(lcBrellixDatabaseCollector)
            << "bool CollectionJob::processCrate(ThreadWeaver::JobPointer, ThreadWeaver::Thread*)"
            << "Failed to retrieve crate for crate path" << m_settings.listPath
            << ". Errorcode: " << rc;
        return false;
    }
    m_settings.collectionForResult->setSourceFlags(m_settings.trackCollectionType);
    return true;
}

void CollectionJob::search(const std::shared_ptr<librarian::TrackCollection>& working)
{
    const std::vector<std::string> words = searchWords(m_settings.searchString);
    const int databaseMask =
        m_settings.databaseType != 0 ? m_settings.databaseType : int(librarian::AllButStreaming);
    std::shared_ptr<librarian::TrackCollection> result = m_settings.collectionForResult;
    m_settings.librarian->searchTracks(words, m_settings.sorting, databaseMask, working, result,
                                       m_interruptor);
    m_settings.collectionForResult->setDevice(working->getDevice());
}
