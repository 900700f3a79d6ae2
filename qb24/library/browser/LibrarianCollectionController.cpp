#include "library/browser/LibrarianCollectionController.h"

#include "library/browser/ColumnSorting.h"
#include "library/browser/TrackIdsProperty.h"

#include "didiro/Configuration.h"
#include "librarian/Librarian.h"
#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/List.h"
#include "librarian/TrackCollectionObserverForwarder.h"
#include "library/jobs/CollectionJob.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "library/jobs/LibrarianJob.h"
#include "library/jobs/RemoveTracksJob.h"
#include "library/browser/OwnThread.h"
#include "librarian/DisplayFormatting.h"
#include "librarian/Track.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QSettings>
#include <QUrl>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>
#include <set>

namespace {

constexpr int kFileSystem = librarian::TrackCollection::FileSystemSource;
constexpr int kSearchResult = 0x200;

// Guards startNewCollectionJob against the nested request its own "Search" change makes.
int g_requestDepth = 0;

class RequestDepth
{
public:
    RequestDepth() { ++g_requestDepth; }
    ~RequestDepth() { --g_requestDepth; }
    RequestDepth(const RequestDepth&) = delete;
    RequestDepth& operator=(const RequestDepth&) = delete;
};

// The shown collection with the list it shows and its source flags.
struct ShownList
{
    librarian::LibrarianTrackCollectionPointer collection;
    std::shared_ptr<librarian::List> list;
    int flags = 0;
};

ShownList shownListOf(const LibrarianCollectionModel& model)
{
    ShownList shown;
    shown.collection = model.getTrackCollection();
    if (shown.collection) {
        shown.list = shown.collection->getSourceList();
        shown.flags = shown.collection->getSourceFlags();
    }
    return shown;
}

// The kind of database a list's tracks live in (a drive's own library when unknown).
int databaseMaskOf(const librarian::List& list)
{
    return list.getDatabaseType() != 0 ? list.getDatabaseType() : int(librarian::MainDatabase);
}

bool leavesTheList(const CollectionJobSettings& next, const CollectionJobSettings& last)
{
    return next.listPath != last.listPath || next.listId != last.listId ||
           next.listType != last.listType || next.trackCollectionType != last.trackCollectionType ||
           next.databaseType != last.databaseType || next.searchString != last.searchString;
}

QString stringOf(const zul::refptr<Property>& property)
{
    if (!property)
        return QString();
    const zul::refptr<StringTranslator> text = property->translatorAs<StringTranslator>();
    return text ? text->string() : QString();
}

bool isOn(const zul::refptr<Property>& property)
{
    if (!property)
        return false;
    const zul::refptr<TwoStateTranslator> twoState = property->translatorAs<TwoStateTranslator>();
    return twoState && twoState->state();
}

} // namespace

// Notes the collections a library change made stale (any thread).
class CollectionStaleWatch : public librarian::TrackCollectionChangeObserverInterface
{
public:
    void onTracksInserted(const std::shared_ptr<librarian::TrackCollection>&, unsigned,
                          unsigned) override
    {}
    void onChanged(const std::shared_ptr<librarian::TrackCollection>& collection) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stale.insert(collection.get());
    }
    void onComplete(const std::shared_ptr<librarian::TrackCollection>&) override {}

    bool contains(const std::shared_ptr<librarian::TrackCollection>& collection) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stale.count(collection.get()) != 0;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stale.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::set<const librarian::TrackCollection*> m_stale;
};

LibrarianCollectionController::LibrarianCollectionController(
    zul::INode* parent, const std::string& nodeName, StateMap* map,
    std::shared_ptr<librarian::Librarian> librarian, zul::weakptr<JobController> jobController,
    const std::string& visibilityPath, QObject* owner)
    : QObject(owner), StateNode(parent, nodeName, map, StateNode::AddToParent),
      m_librarian(std::move(librarian)), m_jobController(std::move(jobController)),
      m_collectionModel(std::make_shared<LibrarianCollectionModel>()),
      m_forwarder(
          librarian::TrackCollectionObserverForwarder<LibrarianCollectionController>::create(this)),
      m_isPlayerOrConsole(map && Configuration::isPlayerOrConsole(map)),
      m_trackCollectionCache(TrackCollectionCache::maximumCostFor(map)),
      m_staleCollections(std::make_shared<CollectionStaleWatch>())
{
    m_name = QString::fromStdString(nodeName);
    m_collectionModel->setLibrarian(m_librarian);
    m_searching =
        createProperty("Searching", State::makeTwoState(false, false, "No", "Yes", true), 0);
    m_updating =
        createProperty("Updating", State::makeTwoState(false, false, "No", "Yes", true), 0);
    m_search = createProperty("Search", State::createEmptyString(), Observe);
    m_currentIndex =
        createProperty("CurrentIndex", State::createIntegerWithValue(0, 0, 0), Observe);
    m_isReordering =
        createProperty("IsReordering", State::makeTwoState(false, false, "No", "Yes", true), 0);
    m_analyzeSelected =
        createProperty("AnalyzeSelectedTracks", State::makeActionTrigger("Off", "On"), Observe);
    m_reanalyzeSelected =
        createProperty("ReAnalyzeSelectedTracks", State::makeActionTrigger("Off", "On"), Observe);
    m_rereadSelected = createProperty("ReReadMetadataOfSelectedTracks",
                                      State::makeActionTrigger("Off", "On"), Observe);
    m_selectionModel = std::make_unique<QItemSelectionModel>(m_collectionModel.get());
    connect(m_selectionModel.get(), &QItemSelectionModel::selectionChanged, this,
            &LibrarianCollectionController::onSelectionChanged);
    connect(m_collectionModel.get(), &LibrarianCollectionModel::trackCollectionChanged, this,
            &LibrarianCollectionController::onModelChangedTrackCollection);
    connect(m_collectionModel.get(), &LibrarianCollectionModel::trackCollectionComplete, this,
            &LibrarianCollectionController::onModelTrackCollectionComplete);
    if (map) {
        m_collectionCategories = map->findProperty("/Client/Librarian/CollectionCategories");
        const unsigned decks = std::min(Configuration::numberOfDecks(map), 64u);
        for (unsigned deck = 1; deck <= decks; ++deck) {
            const std::string prefix = "/Didiro/Deck" + std::to_string(deck);
            m_deckTrackNames.emplace_back(map->getProperty(prefix + "/Track/TrackName"));
            m_loadToDeck.emplace_back(map->getProperty(prefix + "/LoadToDeck"));
        }
        m_analysisQueueInput = zul::refptr<Property>(
            map->getProperty("/Client/Librarian/Analyzer/AddTrackToAnalysisQueue"));
        m_keyDisplayMode = zul::refptr<Property>(
            map->getProperty("/Client/Preferences/Profile/Application/KeyDisplayMode"));
        m_keyDisplayMode->addObserver(this);
        if (!visibilityPath.empty()) {
            m_visibility = zul::refptr<Property>(map->getProperty(visibilityPath));
            m_visibility->addObserver(this);
        }
    }
    if (m_librarian) {
        // The librarian asks for an empty cache when its tracks or drives change.
        auto clear = [this] { clearTrackCollectionCache(); };
        m_librarian->setTracksAddedCallback(clear);
        m_librarian->setDeviceRemovedCallback(clear);
    }
}

LibrarianCollectionController::~LibrarianCollectionController()
{
    if (m_librarian) {
        m_librarian->clearTracksAddedCallback();
        m_librarian->clearDeviceRemovedCallback();
    }
    if (m_visibility)
        m_visibility->removeObserver(this);
    if (m_keyDisplayMode)
        m_keyDisplayMode->removeObserver(this);
    if (m_search)
        m_search->removeObserver(this);
    m_forwarder->detach();
    m_forwarder->setTrackCollection(nullptr);
    // The selection model goes before the model it watches.
    m_selectionModel.reset();
    for (const RunningJob& running : m_jobs) {
        if (running.beacon)
            running.beacon->interruptJob();
    }
}

// ---- Properties ---------------------------------------------------------------------------------

QString LibrarianCollectionController::searchText() const
{
    return stringOf(m_search);
}

void LibrarianCollectionController::setSearchText(const QString& text)
{
    if (m_search)
        m_search->setState(State::makeString(text));
}

bool LibrarianCollectionController::isUpdating() const
{
    return isOn(m_updating);
}

bool LibrarianCollectionController::isSearching() const
{
    return isOn(m_searching);
}

void LibrarianCollectionController::setTwoState(const zul::refptr<Property>& property, bool on)
{
    if (property && isOn(property) != on)
        property->setState(State::makeTwoState(on, false, "No", "Yes", true));
}

bool LibrarianCollectionController::isViewVisible() const
{
    return !m_visibility || isOn(m_visibility);
}

librarian::FilterMap LibrarianCollectionController::currentFilterCriteria() const
{
    return m_filterCriteria ? m_filterCriteria() : librarian::FilterMap();
}

void LibrarianCollectionController::stateChanged(Property* property)
{
    const std::initializer_list<const Property*> observed{
        m_search.get(),          m_visibility.get(),        m_currentIndex.get(),
        m_analyzeSelected.get(), m_reanalyzeSelected.get(), m_rereadSelected.get(),
        m_keyDisplayMode.get()};
    if (!property || std::find(observed.begin(), observed.end(), property) == observed.end())
        return;
    if (QThread::currentThread() != thread()) {
        // The property and this object are held while the change waits for this object's
        // thread (never on its own thread: a first report comes during construction).
        const zul::refptr<Property> held(property);
        const zul::refptr<LibrarianCollectionController> self(this);
        postToOwnThread(this, [self, held] { self->stateChanged(held.get()); });
        return;
    }
    if (property == m_search.get()) {
        onSearchChanged();
    } else if (property == m_visibility.get()) {
        onVisibilityChanged(isOn(m_visibility));
    } else if (property == m_currentIndex.get()) {
        // The user moved in the list while tracks were being added: no notice at the end.
        if (!m_settingCurrentIndex && m_isInserting)
            viewMovedWhileInserting();
    } else if (property == m_keyDisplayMode.get()) {
        const int rows = m_collectionModel->rowCount();
        if (rows > 0)
            emit m_collectionModel->dataChanged(m_collectionModel->index(0),
                                                m_collectionModel->index(rows - 1),
                                                {LibrarianCollectionModel::Key});
    } else {
        onSelectionAction(property);
    }
}

void LibrarianCollectionController::onSelectionAction(Property* trigger)
{
    const auto state = trigger->translatorAs<TwoStateTranslator>();
    if (!state || !state->state())
        return;
    const QVector<int64_t> selected = selectedUniversalIds();
    if (trigger == m_analyzeSelected.get()) {
        // The whole selection, also tracks on decks.
        if (!selected.isEmpty())
            writeTrackIds(m_analysisQueueInput, selected);
    } else {
        const QVector<int64_t> free = tracksNotOnDecks(selected);
        const TrackAction& action =
            trigger == m_reanalyzeSelected.get() ? m_reanalyze : m_rereadMetadata;
        if (!free.isEmpty() && action)
            action(free);
    }
    state->setState(false);
}

void LibrarianCollectionController::onSearchChanged()
{
    // Nothing was asked for yet: a search text alone names no list.
    if (!m_lastSettings.isValid())
        return;
    restartLastCollectionJob();
}

// ---- Queries -----------------------------------------------------------------------------------

int LibrarianCollectionController::trackCount() const
{
    return m_collectionModel ? m_collectionModel->rowCount(QModelIndex()) : 0;
}

bool LibrarianCollectionController::hasFlag(int flag) const
{
    const librarian::LibrarianTrackCollectionPointer collection =
        m_collectionModel->getTrackCollection();
    return collection && (collection->getSourceFlags() & flag) != 0;
}

bool LibrarianCollectionController::isCurrentCollectionHistorylist() const
{
    const librarian::LibrarianTrackCollectionPointer collection =
        m_collectionModel->getTrackCollection();
    return collection &&
           collection->getSourceFlags() == librarian::TrackCollection::HistoryListSource;
}

bool LibrarianCollectionController::isCurrentCollectionFolder() const
{
    const librarian::LibrarianTrackCollectionPointer collection =
        m_collectionModel->getTrackCollection();
    const std::shared_ptr<librarian::List> list =
        collection ? collection->getSourceList() : nullptr;
    return list && list->isFolder.getValue();
}

bool LibrarianCollectionController::canCurrentCollectionAddTracks() const
{
    return !isCurrentCollectionITunes() && !isCurrentCollectionSerato() &&
           !isCurrentCollectionFileSystem() && !isCurrentCollectionFolder();
}

bool LibrarianCollectionController::isCurrentCollectionComplete() const
{
    return m_displayedCollection && m_displayedCollection->isComplete();
}

bool LibrarianCollectionController::isCurrentCollectionEmpty() const
{
    return !m_displayedCollection || m_displayedCollection->size() == 0;
}

librarian::LibrarianTrackCollectionPointer
LibrarianCollectionController::getDisplayedCollection() const
{
    return m_collectionModel->getTrackCollection();
}

// ---- Requests ----------------------------------------------------------------------------------

std::shared_ptr<librarian::TrackCollection>
LibrarianCollectionController::newCollection(int type, bool totals) const
{
    return librarian::TrackCollection::create(m_librarian, type, totals);
}

void LibrarianCollectionController::prepare(librarian::TrackCollection& collection,
                                            const CollectionJobSettings& request)
{
    collection.setFilter(request.filterCriteria);
    const std::vector<std::string> words = CollectionJob::searchWords(request.searchString);
    if (words.empty()) {
        collection.setSearchTexts({});
        collection.setSearchColumns({});
    } else {
        collection.setSearchTexts(words);
        collection.setSearchColumns(request.searchConstraint);
    }
    collection.setSorting(request.sorting);
    collection.setDevice(request.device);
}

void LibrarianCollectionController::startNewCollectionJob(CollectionJobSettings settings)
{
    if (!settings.isValid()) {
        qCWarning(lcBrellixDatabaseCollector) << "Invalid CollectionJob::Settings object";
        return;
    }
    if (g_requestDepth > 0)
        return;
    const RequestDepth depth;

    if (leavesTheList(settings, m_lastSettings) &&
        stringOf(m_collectionCategories) == QLatin1String("Brellix"))
        setSearchText(QString());
    if (!m_jobController.lock())
        return;

    settings.librarian = m_librarian;
    if (m_filterCriteria)
        settings.filterCriteria = m_filterCriteria();
    settings.searchString = searchText();
    settings.searchConstraint =
        m_librarian ? m_librarian->getSearchableColumns() : std::vector<int>();

    bool needsJob = false;
    if (settings.trackCollectionType == kFileSystem) {
        if (settings.collectionToSearchWithin) {
            if (settings.collectionToSearchWithin->getSorting() != settings.sorting ||
                !settings.searchString.isEmpty()) {
                settings.collectionForResult = newCollection(kFileSystem, true);
                settings.collectionForResult->setFilter(settings.filterCriteria);
                settings.collectionForResult->setSorting(settings.sorting);
                if (!settings.searchString.isEmpty())
                    settings.collectionForResult->setSourceFlags(kFileSystem | kSearchResult);
                setDisplayedCollection(settings.collectionForResult);
                needsJob = true;
            } else {
                settings.collectionForResult = settings.collectionToSearchWithin;
                setDisplayedCollection(settings.collectionForResult);
            }
        }
    } else {
        const bool totals = !m_isPlayerOrConsole;
        bool served = false;
        bool searchWithin = false;
        if (m_trackCollectionCache.count() > 0) {
            CollectionJobSettings probe = settings;
            for (;;) {
                const std::optional<CollectionJobSettings> found =
                    m_trackCollectionCache.find(probe);
                if (found) {
                    const std::shared_ptr<librarian::TrackCollection> cached =
                        found->collectionForResult;
                    if (cached && cached->isComplete() && !m_staleCollections->contains(cached)) {
                        if (found->searchString == settings.searchString) {
                            settings.collectionForResult = cached;
                            cached->setFilter(settings.filterCriteria);
                            served = true;
                        } else {
                            settings.collectionToSearchWithin = cached;
                            searchWithin = true;
                        }
                    } else {
                        m_trackCollectionCache.remove(probe);
                    }
                    break;
                }
                if (probe.searchString.isEmpty())
                    break;
                probe.searchString.chop(1);
            }
        }
        if (!served) {
            settings.collectionForResult = newCollection(settings.trackCollectionType, totals);
            prepare(*settings.collectionForResult, settings);
            needsJob = true;
            Q_UNUSED(searchWithin);
        }
        if (!settings.searchString.isEmpty())
            settings.collectionForResult->setSourceFlags(
                settings.collectionForResult->getSourceFlags() | kSearchResult);
        setDisplayedCollection(settings.collectionForResult);
    }
    if (needsJob)
        startJob(settings);
    m_lastSettings = settings;
}

void LibrarianCollectionController::startJob(const CollectionJobSettings& request)
{
    interruptCollectionJob();
    const zul::refptr<JobController> jobs = m_jobController.lock();
    if (!jobs)
        return;
    const QSharedPointer<CollectionJob> job = QSharedPointer<CollectionJob>::create(request);
    assignQueuePolicyLocked(job.data(), CollectionJob::queuePolicy());
    const QSharedPointer<JobEndBeacon> beacon = jobs->enqueueJob(
        job, QStringLiteral("Updating Track List"), QStringLiteral("Refresh"), true, false);
    if (!beacon)
        return;
    m_collectionJobBeacon = beacon;
    m_jobs.push_back({beacon, job});
    JobEndBeacon* raw = beacon.data();
    connect(
        raw, &JobEndBeacon::done, this, [this, raw] { onCollectionJobFinished(raw); },
        Qt::DirectConnection);
}

void LibrarianCollectionController::interruptCollectionJob()
{
    if (m_collectionJobBeacon)
        m_collectionJobBeacon->interruptJob();
    m_collectionJobBeacon.reset();
}

void LibrarianCollectionController::onCollectionJobFinished(JobEndBeacon* beacon)
{
    RunningJob finished;
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        if (it->beacon.data() == beacon) {
            finished = *it;
            m_jobs.erase(it);
            break;
        }
    }
    if (!finished.job)
        return;
    const CollectionJobSettings& request = finished.job->settings();
    const auto status = finished.job->status();
    if (status == ThreadWeaver::JobInterface::Status_Success &&
        request.trackCollectionType != kFileSystem) {
        m_trackCollectionCache.insert(request);
        watchForChanges(request.collectionForResult);
    }
    if (m_collectionJobBeacon.data() == beacon) {
        if (status == ThreadWeaver::JobInterface::Status_Failed && m_displayedCollection)
            setEmptyCollection(m_displayedCollection->getSourceFlags());
        m_collectionJobBeacon.reset();
    }
}

void LibrarianCollectionController::watchForChanges(
    const std::shared_ptr<librarian::TrackCollection>& collection)
{
    if (collection)
        collection->addObserver(m_staleCollections);
}

void LibrarianCollectionController::restartLastCollectionJob()
{
    const QString text = searchText();
    const librarian::FilterMap filter =
        m_filterCriteria ? m_filterCriteria() : librarian::FilterMap();
    const std::vector<int> constraint =
        m_librarian ? m_librarian->getSearchableColumns() : std::vector<int>();
    CollectionJobSettings request = m_lastSettings;
    const bool narrows = text.startsWith(m_lastSettings.searchString) &&
                         constraint == m_lastSettings.searchConstraint &&
                         librarian::columnSettingsEqual(filter, m_lastSettings.filterCriteria);
    if (!narrows)
        request.collectionToSearchWithin.reset();
    startNewCollectionJob(request);
}

void LibrarianCollectionController::setEmptyCollection(int trackCollectionType)
{
    if (QThread::currentThread() != thread()) {
        // The caller waits until the view is empty.
        QMetaObject::invokeMethod(
            this, [this, trackCollectionType] { setEmptyCollection(trackCollectionType); },
            Qt::BlockingQueuedConnection);
        return;
    }
    if (!m_isClearing) {
        m_isClearing = true;
        emit isClearingChanged(true);
    }
    interruptCollectionJob();
    m_lastSettings = CollectionJobSettings();
    const std::shared_ptr<librarian::TrackCollection> empty =
        newCollection(trackCollectionType, false);
    empty->updateTotals(true, librarian::DatabaseInterruptor());
    setDisplayedCollection(empty);
    if (m_isClearing) {
        m_isClearing = false;
        emit isClearingChanged(false);
    }
}

void LibrarianCollectionController::clearTrackCollectionCache()
{
    if (postToOwnThread(this, [this] { clearTrackCollectionCache(); }))
        return;
    m_trackCollectionCache.clear();
    m_staleCollections->clear();
}

// ---- Sorting -----------------------------------------------------------------------------------

void LibrarianCollectionController::sortColumn(QString role, Qt::SortOrder sortOrder, bool append)
{
    if (!m_lastSettings.collectionForResult)
        return;
    CollectionJobSettings request = m_lastSettings;
    request.sorting = ColumnSorting::sortedBy(m_lastSettings.sorting, role, sortOrder, append);
    startNewCollectionJob(request);
}

QString LibrarianCollectionController::getLastSortingRole() const
{
    const ColumnSorting::RoleSorting pairs =
        ColumnSorting::toRoleSorting(m_lastSettings.sorting, false);
    if (pairs.empty())
        return QString::fromUtf8(ColumnSorting::nameOfRole(LibrarianCollectionModel::Song));
    return QString::fromUtf8(ColumnSorting::nameOfRole(pairs.back().first));
}

Qt::SortOrder LibrarianCollectionController::getLastSortOrder() const
{
    const ColumnSorting::RoleSorting pairs =
        ColumnSorting::toRoleSorting(m_lastSettings.sorting, false);
    return pairs.empty() ? Qt::AscendingOrder : pairs.back().second;
}

void LibrarianCollectionController::saveColumnSorting()
{
    const librarian::LibrarianTrackCollectionPointer collection =
        m_collectionModel->getTrackCollection();
    if (!collection)
        return;
    const QVariant value = ColumnSorting::sortingToVariant(ColumnSorting::toRoleSorting(
        collection->getSorting(),
        (collection->getSourceFlags() & librarian::TrackCollection::NumberedListSource) != 0));
    if (value.isValid())
        QSettings().setValue(QStringLiteral("ColumnSorting") + who(), value);
}

bool LibrarianCollectionController::isCurrentCollectionFiltered() const
{
    const librarian::LibrarianTrackCollectionPointer collection =
        m_collectionModel->getTrackCollection();
    if (!collection)
        return false;
    for (const auto& column : collection->getFilter()) {
        if (!column.second.empty())
            return true;
    }
    return false;
}

std::shared_ptr<librarian::TrackCollection>
LibrarianCollectionController::displayedCollection() const
{
    std::lock_guard<std::mutex> lock(m_displayedMutex);
    return m_displayedCollection;
}

// ---- Display -----------------------------------------------------------------------------------

void LibrarianCollectionController::setDisplayedCollection(
    const std::shared_ptr<librarian::TrackCollection>& collection)
{
    {
        std::lock_guard<std::mutex> lock(m_displayedMutex);
        m_displayedCollection = collection;
    }
    const bool showingSearch =
        collection && (!collection->getSearchTexts().empty() || collection->isFilterActive());
    if (showingSearch != m_isShowingSearchResult) {
        m_isShowingSearchResult = showingSearch;
        emit isShowingSearchResultChanged();
    }
    const bool complete = !collection || collection->isComplete();
    setTwoState(m_updating, !complete);
    setTwoState(m_searching, !complete && !m_lastSettings.searchString.isEmpty());
    // The selection is carried over by track, once the model shows the new collection.
    // As rows: the model's indexes of the selection go with the rows they stand for.
    m_savedSelection.clear();
    for (const QItemSelectionRange& range : m_selectionModel->selection())
        m_savedSelection.emplace_back(range.top(), range.bottom());
    m_savedCurrentRow = m_selectionModel->currentIndex().row();
    const bool resorting = m_collectionModel->setTrackCollection(collection);
    if (resorting != m_isResortingPrevious) {
        m_isResortingPrevious = resorting;
        emit isCurrentCollectionResortingPreviousChanged();
    }
    emit displayedCollectionChanged(collection);
    // A complete collection reports itself complete at once.
    m_forwarder->setTrackCollection(collection);
}

void LibrarianCollectionController::onTracksInserted(
    const std::shared_ptr<librarian::TrackCollection>& collection, unsigned, unsigned)
{
    if (postToOwnThread(this, [this, collection] { onTracksInserted(collection, 0, 0); }))
        return;
    if (collection && collection == m_collectionModel->getTrackCollection())
        updateMaximumSelectionIndex();
}

void LibrarianCollectionController::onComplete(
    const std::shared_ptr<librarian::TrackCollection>& collection)
{
    if (postToOwnThread(this, [this, collection] { onComplete(collection); }))
        return;
    if (!collection)
        return;
    if (collection == m_displayedCollection) {
        setTwoState(m_updating, false);
        setTwoState(m_searching, false);
    }
    emit currentCollectionTypeChanged();
    emit trackCollectionComplete();
}

void LibrarianCollectionController::onChanged(
    const std::shared_ptr<librarian::TrackCollection>& collection)
{
    onTrackCollectionChanged(collection);
}

void LibrarianCollectionController::onModelChangedTrackCollection(
    librarian::LibrarianTrackCollectionPointer from, librarian::LibrarianTrackCollectionPointer to)
{
    const bool transformed = carrySelection(from, to);
    updateMaximumSelectionIndex();
    emit trackCollectionChanged(!to || to->size() == 0, transformed);
    if (m_collectionModel->rowCount() > 0 && !m_selectionModel->currentIndex().isValid())
        emit currentIndexInvalid(this);
    emit currentCollectionTypeChanged();
    emit totalDurationChanged();
}

void LibrarianCollectionController::onModelTrackCollectionComplete(
    librarian::LibrarianTrackCollectionPointer from, librarian::LibrarianTrackCollectionPointer to)
{
    if (to != m_displayedCollection)
        return;
    const QModelIndex current = m_selectionModel->currentIndex();
    const bool rows = m_collectionModel->rowCount() > 0;
    if ((!current.isValid() || current.row() == 0) && rows)
        carrySelection(from, to);
    if (m_isShowingSearchResult && !m_selectionModel->currentIndex().isValid() && rows)
        setCurrentIndex(0);
}

bool LibrarianCollectionController::carrySelection(
    const librarian::LibrarianTrackCollectionPointer& from,
    const librarian::LibrarianTrackCollectionPointer& to)
{
    if (!from || !to || to->compare(*from) == librarian::DifferentSource) {
        setCurrentIndex(0);
        return false;
    }
    // Rows of the new collection by track (the first row of a track given twice).
    std::map<long long, int> rowOf;
    const std::vector<long long> ids = to->getUniversalIds();
    const int shown = std::min<int>(int(ids.size()), m_collectionModel->rowCount());
    for (int row = shown - 1; row >= 0; --row)
        rowOf[ids[std::size_t(row)]] = row;
    auto rowOfRowIn = [&](int row) {
        const long long id = row < 0 ? -1 : from->getUniversalIdAt(unsigned(row));
        const auto found = rowOf.find(id);
        return id == -1 || found == rowOf.end() ? -1 : found->second;
    };

    const int currentRow = rowOfRowIn(m_savedCurrentRow);
    const bool transformed = currentRow >= 0;
    setCurrentIndex(transformed ? currentRow : m_savedCurrentRow);

    std::set<int> rows;
    for (const auto& range : m_savedSelection) {
        for (int row = range.first; row <= range.second; ++row) {
            const int moved = rowOfRowIn(row);
            if (moved >= 0)
                rows.insert(moved);
        }
    }
    QItemSelection selection;
    for (auto it = rows.begin(); it != rows.end();) {
        const int first = *it;
        int last = first;
        while (++it != rows.end() && *it == last + 1)
            last = *it;
        selection.merge(
            QItemSelection(m_collectionModel->index(first), m_collectionModel->index(last)),
            QItemSelectionModel::Select);
    }
    const QModelIndex current = m_selectionModel->currentIndex();
    if (current.isValid())
        selection.merge(QItemSelection(current, current), QItemSelectionModel::Select);
    m_selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
    return transformed;
}

// ---- Library changes ---------------------------------------------------------------------------

void LibrarianCollectionController::onTrackCollectionChanged(
    librarian::LibrarianTrackCollectionPointer collection)
{
    if (QThread::currentThread() != thread()) {
        if (m_pendingChangeCount.fetch_add(1) == 0) {
            QMetaObject::invokeMethod(
                this,
                [this, collection] {
                    QTimer::singleShot(m_coalescingInterval, this, [this, collection] {
                        handleTrackCollectionChanged(collection);
                    });
                },
                Qt::QueuedConnection);
        }
        return;
    }
    handleTrackCollectionChanged(collection);
}

void LibrarianCollectionController::handleTrackCollectionChanged(
    const std::shared_ptr<librarian::TrackCollection>& collection)
{
    const bool isShown = collection && collection == m_collectionModel->getTrackCollection();
    if (m_isPlayerOrConsole && !isViewVisible()) {
        if (isShown)
            m_restartPending = true;
        // Later changes schedule nothing until the view shows again.
        if (m_pendingChangeCount.load() == 0)
            m_pendingChangeCount = 1;
        return;
    }
    clearTrackCollectionCache();
    m_pendingChangeCount = 0;
    if (isShown)
        restartLastCollectionJob();
}

void LibrarianCollectionController::onVisibilityChanged(bool visible)
{
    if (!visible || (m_pendingChangeCount.load() == 0 && !m_restartPending.load()))
        return;
    clearTrackCollectionCache();
    if (m_restartPending.exchange(false))
        restartLastCollectionJob();
    m_pendingChangeCount = 0;
}

// ---- Selection, totals and current row -------------------------------------------------------

QVector<int64_t> LibrarianCollectionController::selectedUniversalIds() const
{
    QVector<int64_t> ids;
    const librarian::LibrarianTrackCollectionPointer collection =
        m_collectionModel->getTrackCollection();
    if (!collection || !m_selectionModel)
        return ids;
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange& range : m_selectionModel->selection())
        ranges.emplace_back(range.top(), range.bottom());
    std::sort(ranges.begin(), ranges.end());
    for (const auto& range : ranges) {
        int invalid = 0;
        for (int row = std::min(range.first, range.second);
             row <= std::max(range.first, range.second); ++row) {
            const long long id = row < 0 ? -1 : collection->getUniversalIdAt(unsigned(row));
            if (id == -1)
                ++invalid;
            else
                ids.append(id);
        }
        if (invalid != 0)
            qCWarning(lcBrellixDatabase).noquote()
                << "Found" << invalid << "invalid track" << (invalid < 2 ? "id" : "ids")
                << "in this selection.";
    }
    return ids;
}

QVector<int64_t> LibrarianCollectionController::tracksNotOnDecks(const QVector<int64_t>& ids) const
{
    if (!m_librarian || ids.isEmpty())
        return ids;
    std::set<long long> onDecks;
    for (const zul::refptr<Property>& name : m_deckTrackNames) {
        const QString path = stringOf(name);
        if (path.isEmpty())
            continue;
        const std::shared_ptr<librarian::Track> loaded =
            m_librarian->findTrackByPathOnAllDevices(path.toStdString());
        if (!loaded)
            continue;
        onDecks.insert(loaded->getUniversalId());
        std::vector<long long> copies;
        if (m_librarian->findCopiesOfTrack(*loaded, copies) == 0)
            onDecks.insert(copies.begin(), copies.end());
    }
    QVector<int64_t> remaining;
    for (int64_t id : ids) {
        if (!onDecks.count(id))
            remaining.append(id);
    }
    return remaining;
}

QString LibrarianCollectionController::getSelectedTrackIds() const
{
    QStringList texts;
    for (int64_t id : selectedUniversalIds())
        texts << QString::number(id);
    return texts.join(QLatin1Char(';'));
}

QString LibrarianCollectionController::getSelectedTrackUris() const
{
    QStringList urls;
    if (!m_librarian)
        return QString();
    for (int64_t id : selectedUniversalIds()) {
        const std::shared_ptr<librarian::Track> track = m_librarian->getTrackByUniversalId(id);
        if (!track || !track->getDatabase())
            continue;
        urls << QString::fromLatin1(
            QUrl::fromLocalFile(QString::fromStdString(track->absolutePath()))
                .toEncoded(QUrl::FullyEncoded));
    }
    return urls.join(QLatin1Char('\n'));
}

bool LibrarianCollectionController::allSelectedTracksAreOnDecks() const
{
    return tracksNotOnDecks(selectedUniversalIds()).isEmpty();
}

bool LibrarianCollectionController::isOneOfSelectedTracksAnalyzed() const
{
    for (int64_t id : tracksNotOnDecks(selectedUniversalIds())) {
        const auto track = m_librarian ? m_librarian->getTrackByUniversalId(id) : nullptr;
        if (track && track->analyzed.getValue())
            return true;
    }
    return false;
}

bool LibrarianCollectionController::isOneOfSelectedTracksNotAnalyzed() const
{
    for (int64_t id : tracksNotOnDecks(selectedUniversalIds())) {
        const auto track = m_librarian ? m_librarian->getTrackByUniversalId(id) : nullptr;
        if (!track || !track->analyzed.getValue())
            return true;
    }
    return false;
}

void LibrarianCollectionController::removeTracksFromDatabase()
{
    const zul::refptr<JobController> jobs = m_jobController.lock();
    if (!m_collectionModel->getTrackCollection() || !jobs)
        return;
    const QVector<int64_t> ids = tracksNotOnDecks(selectedUniversalIds());
    if (ids.isEmpty())
        return;
    const auto job = QSharedPointer<RemoveTracksJob>::create(
        std::vector<long long>(ids.begin(), ids.end()), m_librarian);
    assignQueuePolicyLocked(job.data(), RemoveTracksJob::queuePolicy());
    const QSharedPointer<JobEndBeacon> beacon =
        jobs->enqueueJob(job, QStringLiteral("Remove tracks from Collection"),
                         QStringLiteral("RemoveTracks"), true, false);
    if (!beacon)
        return;
    m_removals.emplace_back(beacon, job);
    JobEndBeacon* raw = beacon.data();
    connect(raw, &JobEndBeacon::done, this, [this, raw] {
        const auto entry = std::find_if(m_removals.begin(), m_removals.end(),
                                        [raw](const auto& e) { return e.first.data() == raw; });
        if (entry == m_removals.end())
            return;
        const bool success = entry->second->status() == ThreadWeaver::JobInterface::Status_Success;
        m_removals.erase(entry);
        emit tracksRemovedFromDatabase(success);
    });
}

long long LibrarianCollectionController::sumOver(const QVector<int64_t>& ids,
                                                 const char* column) const
{
    const librarian::LibrarianTrackCollectionPointer collection =
        m_collectionModel->getTrackCollection();
    long long sum = 0;
    if (collection)
        collection->sumOfColumn(std::vector<long long>(ids.begin(), ids.end()), column, sum);
    return sum;
}

void LibrarianCollectionController::updateSelectedDuration()
{
    const QVector<int64_t> ids = selectedUniversalIds();
    if (ids.size() >= 2 && m_collectionModel->getTrackCollection())
        m_durationOfSelected = int(std::min<long long>(sumOver(ids, "length"), INT_MAX));
}

void LibrarianCollectionController::updateSelectedFileBytes()
{
    const QVector<int64_t> ids = selectedUniversalIds();
    if (ids.size() >= 2 && m_collectionModel->getTrackCollection())
        m_fileBytesOfSelected = sumOver(ids, "fileBytes");
}

void LibrarianCollectionController::announceDurationOfSelectedTracks()
{
    if (selectedUniversalIds().size() < 2 || !m_collectionModel->getTrackCollection())
        return;
    updateSelectedDuration();
    emit durationOfSelectedTracksChanged(durationOfSelectedTracks());
}

QString LibrarianCollectionController::durationOfSelectedTracks() const
{
    return librarian::formatDurationUnits(m_durationOfSelected);
}

QString LibrarianCollectionController::fileBytesOfSelectedTracks() const
{
    return librarian::formatByteSize(m_fileBytesOfSelected, true);
}

QString LibrarianCollectionController::totalDuration() const
{
    const librarian::LibrarianTrackCollectionPointer collection =
        m_collectionModel->getTrackCollection();
    const long long total = collection ? collection->getTotalLength() : 0;
    return librarian::formatDurationUnits(int(std::min<long long>(total, INT_MAX)));
}

QString LibrarianCollectionController::totalFileBytes() const
{
    const librarian::LibrarianTrackCollectionPointer collection =
        m_collectionModel->getTrackCollection();
    return librarian::formatByteSize(collection ? collection->getTotalFileBytes() : 0, true);
}

void LibrarianCollectionController::onSelectionChanged()
{
    const int count = m_selectionModel ? m_selectionModel->selectedRows().size() : 0;
    if (count != m_selectedTrackCount) {
        m_selectedTrackCount = count;
        updateSelectedDuration();
        updateSelectedFileBytes();
        emit selectedTrackCountChanged();
    }
    announceDurationOfSelectedTracks();
}

void LibrarianCollectionController::loadTrackToDeck(QString pathToNewFile, int deckNumber)
{
    if (deckNumber < 1 || deckNumber > int(m_loadToDeck.size())) {
        qCWarning(lcBrellixDatabase) << "No deck" << deckNumber << "to load" << pathToNewFile;
        return;
    }
    m_loadToDeck[std::size_t(deckNumber - 1)]->setState(State::makeString(pathToNewFile));
}

void LibrarianCollectionController::setCurrentIndex(int index)
{
    m_settingCurrentIndex = true;
    const int rows = m_collectionModel->rowCount();
    index = std::max(0, std::min(index, rows - 1));
    const int maximum = std::max(0, rows - 1);
    if (m_currentIndex)
        m_currentIndex->setState(State::createIntegerWithValue(index, 0, maximum));
    const QModelIndex row = m_collectionModel->index(index);
    m_selectionModel->setCurrentIndex(row.isValid() ? row : QModelIndex(),
                                      QItemSelectionModel::ClearAndSelect |
                                          QItemSelectionModel::Current);
    m_settingCurrentIndex = false;
}

void LibrarianCollectionController::updateMaximumSelectionIndex()
{
    const librarian::LibrarianTrackCollectionPointer collection =
        m_collectionModel->getTrackCollection();
    const int maximum = collection && collection->size() > 0 ? int(collection->size()) - 1 : 0;
    if (!m_currentIndex)
        return;
    const zul::refptr<IntegerTranslator> integer =
        m_currentIndex->translatorAs<IntegerTranslator>();
    if (integer && integer->maximum() == maximum)
        return;
    m_settingCurrentIndex = true;
    const int value = integer ? std::min(integer->unnormalizedValue(), maximum) : 0;
    m_currentIndex->setState(State::createIntegerWithValue(value, 0, maximum));
    m_settingCurrentIndex = false;
}

// ---- Editing the shown list ---------------------------------------------------------------------

bool LibrarianCollectionController::startLibrarianJob(std::function<int()> work,
                                                      const QString& displayName,
                                                      const QString& iconName,
                                                      std::function<void(bool)> done)
{
    const zul::refptr<JobController> jobs = m_jobController.lock();
    if (!jobs)
        return false;
    const auto job = QSharedPointer<LibrarianJob>::create(std::move(work));
    QSharedPointer<JobEndBeacon> beacon = jobs->enqueueJob(job, displayName, iconName, true, false);
    if (!beacon)
        return false;
    JobEndBeacon* raw = beacon.data();
    // The beacon and the job stay until the end has been handled.
    connect(raw, &JobEndBeacon::done, this, [job, beacon, done]() mutable {
        if (done)
            done(job->status() == ThreadWeaver::JobInterface::Status_Success);
        beacon.reset();
    });
    return true;
}

void LibrarianCollectionController::removeTracks()
{
    if (postToOwnThread(this, [this] { removeTracks(); }))
        return;
    QVector<int> rows;
    for (const QModelIndex& index : m_selectionModel->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    internalRemoveTracks(rows);
}

void LibrarianCollectionController::removeTrackAt(int index)
{
    if (postToOwnThread(this, [this, index] { removeTrackAt(index); }))
        return;
    internalRemoveTracks({index});
}

void LibrarianCollectionController::internalRemoveTracks(QVector<int> indexes)
{
    const ShownList shown = shownListOf(*m_collectionModel);
    if (!shown.collection)
        return;
    const auto& collection = shown.collection;
    const auto& list = shown.list;
    const int flags = shown.flags;
    std::function<int()> work;
    QString kind;
    if (flags & librarian::TrackCollection::NumberedListSource) {
        const std::vector<librarian::TrackCollectionListEntry> entries =
            collection->getListEntries();
        std::vector<int> numbers;
        for (int index : indexes)
            numbers.push_back(index >= 0 && index < int(entries.size())
                                  ? entries[std::size_t(index)].position
                                  : 0);
        if (!list) {
            qCWarning(lcBrellixDatabase) << "Invalid playlist set.";
            return;
        }
        work = [list, numbers] {
            const int rc = list->removeTracksByTrackNumbers(numbers);
            if (rc != 0)
                qCWarning(lcBrellixDatabase)
                    << "Failed to remove tracks from playlist. Error code:" << rc;
            return rc;
        };
        kind = QStringLiteral("playlist");
    } else if (flags & librarian::TrackCollection::CrateSource) {
        std::vector<long long> ids;
        for (int index : indexes)
            ids.push_back(index < 0 ? -1 : collection->getUniversalIdAt(unsigned(index)));
        if (!list || !m_librarian)
            return;
        const std::weak_ptr<librarian::Librarian> library = m_librarian;
        const int databaseMask = databaseMaskOf(*list);
        work = [library, list, databaseMask, ids] {
            const std::shared_ptr<librarian::Librarian> held = library.lock();
            const int rc = held ? held->removeTracksFromListEverywhere(*list, databaseMask, ids)
                                : int(librarian::LeaseFailed);
            if (rc != 0)
                qCWarning(lcBrellixDatabase)
                    << "Failed to remove tracks from list. Error code:" << rc
                    << QString::fromStdString(list->path.getValue());
            return rc;
        };
        kind = QStringLiteral("crate");
    } else {
        return;
    }
    startLibrarianJob(std::move(work), QStringLiteral("Removing tracks from ") + kind,
                      QStringLiteral("RemoveTracks"), [this](bool) { emit tracksRemoved(); });
}

const char* const LibrarianCollectionController::kBrowserIdsFormat =
    "semicolon-separated-list/Brellix/Browser";
const char* const LibrarianCollectionController::kSourceFormat = "Brellix/Source";
const char* const LibrarianCollectionController::kUriListFormat = "text/uri-list";

void LibrarianCollectionController::addTracksFromMimeData(const QVariantMap& mimeData,
                                                          int insertIndex)
{
    const QString browserIds = QString::fromLatin1(kBrowserIdsFormat);
    if (mimeData.contains(browserIds)) {
        if (mimeData.value(QString::fromLatin1(kSourceFormat)).toString() == who()) {
            // Rows of this very view: the selected ones move.
            QList<QItemSelectionRange> ranges = m_selectionModel->selection();
            std::sort(ranges.begin(), ranges.end(),
                      [](const QItemSelectionRange& a, const QItemSelectionRange& b) {
                          return a.top() < b.top();
                      });
            QStringList rows;
            for (const QItemSelectionRange& range : ranges) {
                for (int row = range.top(); row <= range.bottom(); ++row)
                    rows << QString::number(row);
            }
            if (!rows.isEmpty())
                moveTracksByIndex(insertIndex, rows);
            return;
        }
        const QVariant value = mimeData.value(browserIds);
        if (!value.isValid() || !value.canConvert<QStringList>())
            return;
        QVector<int64_t> ids;
        for (const QString& text : value.toStringList()) {
            bool ok = false;
            const qlonglong id = text.toLongLong(&ok, 10);
            if (ok)
                ids << id;
        }
        if (!ids.isEmpty())
            insertTracks(ids, insertIndex);
        return;
    }
    const QString uriList = QString::fromLatin1(kUriListFormat);
    if (mimeData.contains(uriList)) {
        const QVariant value = mimeData.value(uriList);
        QList<QUrl> urls;
        if (value.canConvert<QList<QUrl>>())
            urls = value.value<QList<QUrl>>();
        if (urls.isEmpty() && value.canConvert<QVariantList>()) {
            for (const QVariant& entry : value.toList()) {
                if (entry.canConvert<QUrl>())
                    urls << entry.toUrl();
            }
        }
        if (!urls.isEmpty())
            addTracksFromFileSystem(urls, insertIndex);
    }
}

void LibrarianCollectionController::addTracksFromFileSystem(QList<QUrl> urls, int insertIndex)
{
    // (The lists' own imports come with the list controllers; until then every drop of files
    // goes into the library.)
    if (m_fileImporter)
        m_fileImporter(urls, insertIndex);
}

void LibrarianCollectionController::insertTracks(QVector<int64_t> universalIds, int insertIndex)
{
    if (postToOwnThread(this, [this, universalIds, insertIndex] {
            internalInsertTracks(universalIds, insertIndex);
        }))
        return;
    internalInsertTracks(universalIds, insertIndex);
}

void LibrarianCollectionController::internalInsertTracks(QVector<int64_t> universalIds,
                                                         int insertIndex)
{
    // Only a list of the library takes tracks.
    const ShownList shown = shownListOf(*m_collectionModel);
    const std::shared_ptr<librarian::List> list = shown.list;
    if (!list)
        return;
    const std::vector<long long> ids(universalIds.begin(), universalIds.end());
    std::function<int()> work;
    if (shown.flags & librarian::TrackCollection::NumberedListSource) {
        work = [list, ids, insertIndex] { return list->addTracksByUniversalIds(ids, insertIndex); };
    } else if ((shown.flags & librarian::TrackCollection::CrateSource) && m_librarian) {
        std::vector<std::string> path;
        if (list->pathNames(path) != 0)
            return;
        const std::weak_ptr<librarian::Librarian> library = m_librarian;
        const int databaseMask = databaseMaskOf(*list);
        work = [library, ids, path, databaseMask] {
            const std::shared_ptr<librarian::Librarian> held = library.lock();
            if (!held)
                return int(librarian::LeaseFailed);
            std::vector<std::shared_ptr<librarian::Track>> tracks;
            for (long long id : ids) {
                if (auto track = held->getTrackByUniversalId(id))
                    tracks.push_back(track);
            }
            return held->addTracksToList(tracks, path, databaseMask, -1);
        };
    } else {
        return;
    }
    beginInserting();
    if (!startLibrarianJob(std::move(work), QStringLiteral("Adding tracks"),
                           QStringLiteral("AddTracks"), [this](bool) { endInserting(); }))
        endInserting();
}

void LibrarianCollectionController::beginInserting()
{
    m_viewMovedWhileInserting = false;
    m_insertRequested = true;
    if (!m_isInserting) {
        m_isInserting = true;
        emit isInsertingChanged();
    }
}

void LibrarianCollectionController::endInserting()
{
    if (m_insertRequested && !m_viewMovedWhileInserting)
        emit insertingFinished();
    if (m_isInserting) {
        m_isInserting = false;
        emit isInsertingChanged();
    }
}

void LibrarianCollectionController::moveTracksByIndex(int destinationIndex, QStringList indexList)
{
    std::vector<librarian::List::IndexRange> ranges;
    for (const QString& text : indexList) {
        bool number = false;
        const int row = text.toInt(&number);
        if (!number) {
            // A row that is not a number would move the first row.
            qCWarning(lcBrellixDatabase) << "Refusing to move rows:" << text << "is no row";
            return;
        }
        ranges.emplace_back(row, row);
    }
    const librarian::LibrarianTrackCollectionPointer collection =
        m_collectionModel->getTrackCollection();
    if (!collection ||
        !(collection->getSourceFlags() & librarian::TrackCollection::NumberedListSource) ||
        ranges.empty() || destinationIndex < 0 || destinationIndex > int(collection->size()))
        return;
    const std::shared_ptr<librarian::List> list = collection->getSourceList();
    if (!list)
        return;
    const librarian::TrackOrdering sorting = collection->getSorting();
    if (!sorting.empty() && sorting.front().second == librarian::OrderDescending) {
        const int n = list->trackCount.getValue();
        destinationIndex = n - destinationIndex;
        for (auto& range : ranges)
            range = {n - range.first - 1, n - range.second - 1};
    }
    const unsigned destination = unsigned(destinationIndex);
    startLibrarianJob([list, ranges, destination] { return list->moveTracks(ranges, destination); },
                      QStringLiteral("Moving tracks"), QStringLiteral("Default"), {});
}

bool LibrarianCollectionController::isCurrentCollectionReorderable() const
{
    if (!isCurrentCollectionPlaylist() || isCurrentCollectionFolder() ||
        isCurrentCollectionITunes() || isCurrentCollectionSerato() ||
        isCurrentCollectionTraktor() || isCurrentCollectionFileSystem() ||
        isCurrentCollectionHistorylist())
        return false;
    const librarian::LibrarianTrackCollectionPointer collection =
        m_collectionModel->getTrackCollection();
    const std::shared_ptr<librarian::List> list = collection->getSourceList();
    const librarian::TrackOrdering sorting = collection->getSorting();
    return list && list->getUniversalId() != -1 && sorting.size() == 1 &&
           sorting.front().first == librarian::TrackColumnPlayOrder;
}

bool LibrarianCollectionController::isMetaDataEditable() const
{
    if (isCurrentCollectionPlaylist())
        return !isCurrentCollectionITunes() && !isCurrentCollectionTraktor() &&
               !isCurrentCollectionRekordBox();
    if (isCurrentCollectionCrate())
        return !isCurrentCollectionSerato();
    return isCurrentCollectionWholeDatabase() || isCurrentCollectionWholeDevice();
}

QString LibrarianCollectionController::trackPathAt(int row) const
{
    const librarian::LibrarianTrackCollectionPointer collection =
        m_collectionModel->getTrackCollection();
    if (!collection || row < 0 || row >= int(collection->size()))
        return QString();
    std::shared_ptr<librarian::Track> track = collection->getTrackAt(unsigned(row));
    if (track && track->isExternalTrack.getValue() && m_librarian)
        track = track->getExternalTrack(*m_librarian);
    if (!track)
        return QString();
    const std::string stored = track->path.getValue();
    if (stored.rfind("/net:/", 0) == 0)
        return QString::fromStdString(stored);
    return QString::fromStdString(track->absolutePath());
}

void LibrarianCollectionController::cancelCollectionJobForPath(const QString& path)
{
    if (!m_collectionJobBeacon || !m_lastSettings.device ||
        m_lastSettings.device->rootPath() != path.toStdString())
        return;
    m_collectionJobBeacon->interruptJob();
    m_lastSettings = CollectionJobSettings();
}
