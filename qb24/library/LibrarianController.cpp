#include "library/LibrarianController.h"

#include "statemap/base/ShutdownWaits.h"
#include "statemap/base/FutureForward.h"

#include "devices/zulDeviceHotPlugger.h"
#include "statemap/translators/StringListTranslator.h"
#include "didiro/Configuration.h"
#include "didiro/LocationControl.h"
#include "librarian/Device.h"
#include "librarian/DeviceNotification.h"
#include "librarian/Librarian.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/EListType.h"
#include "librarian/LibraryLocations.h"
#include "librarian/List.h"
#include "librarian/Track.h"
#include "library/AddAndLoadToDeckController.h"
#include "library/AddTracksJob.h"
#include "library/EmptyDatabaseJob.h"
#include "library/LibraryControllerLink.h"
#include "library/ReimportTrackMetadataJob.h"
#include "library/browser/CheckForModifiedTracksJob.h"
#include "library/browser/DeviceModel.h"
#include "library/browser/DevicesController.h"
#include "library/browser/FilterBoxController.h"
#include "library/browser/LibrarianCollectionController.h"
#include "library/browser/TrackIdsProperty.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "library/jobs/RemoveTracksFromFilesystemDatabaseJob.h"
#include "library/jobs/ResetPlayedTracksJob.h"
#include "library/jobs/UpdateTrackByFilePathJob.h"
#include "library/Vtr6100Controller.h"
#include "network/nfs/zulNfs.h"
#include "network/nfs/zulNfsRootDirectory.h"
#include "library/LibraryDatabaseOpening.h"
#include "library/LibraryTaskStarters.h"
#include "statemap/translators/Int64ArrayTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <threadweaver/resourcerestrictionpolicy.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QRunnable>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

// The track a row update is meant for: an external-track entry stands for another one.
std::shared_ptr<librarian::Track> resolvedTrack(librarian::Librarian& library, int64_t universalId)
{
    std::shared_ptr<librarian::Track> track = library.getTrackByUniversalId(universalId);
    if (track && track->isExternalTrack.getValue()) {
        if (std::shared_ptr<librarian::Track> target = track->getExternalTrack(library))
            return target;
    }
    return track;
}

} // namespace

LibrarianController::LibrarianController(zul::INode* parent, StateMap* stateMap,
                                         std::shared_ptr<librarian::Librarian> librarian,
                                         zul::refptr<zulDeviceHotPlugger> hotPlugger,
                                         zul::weakptr<JobController> jobController,
                                         LocationControl* locationControl, std::string libraryPath,
                                         SubControllerMaker analysisControllerMaker)
    : QObject(nullptr), StateNode(parent, "Librarian", stateMap, StateNode::AddToParent),
      m_stateMap(stateMap), m_hotPlugger(std::move(hotPlugger)),
      m_jobController(std::move(jobController)), m_librarian(std::move(librarian)),
      m_locationControl(locationControl), m_libraryPath(std::move(libraryPath))
{
    qRegisterMetaType<zulDeviceHotPluggerObserver::NotificationType>(
        "zulDeviceHotPluggerObserver::NotificationType");
    m_updates->setMaxThreadCount(1);
    m_driveLists = std::make_shared<LibrarianDriveLists>();
    m_deviceSearchWorker = new DeviceSearchWorker(m_librarian, m_driveLists);
    m_numberOfDecks = int(std::min(Configuration::numberOfDecks(stateMap), 64u));

    // The destructor clears the callback first, which waits for a call in progress; the
    // callback only posts to this object, so it never holds it.
    if (m_librarian) {
        // Files reach the library through the import jobs' routine.
        AddTracksJob::registerImportRoutine(m_librarian);
        m_librarian->setCorruptedDeviceCallback(
            [this](const std::shared_ptr<librarian::Device>& device) {
                onDatabaseCorruption(device);
            });
    }

    refreshMountedDrivePaths();
    {
        std::lock_guard<std::mutex> lock(m_driveLists->mutex);
        m_knownDrivePaths = m_driveLists->mountedDrivePaths;
    }
    if (m_hotPlugger)
        m_hotPlugger->addObserver(this);
    if (m_librarian && m_librarian->getNotifier()) {
        m_librarian->getNotifier()->subscribe(this,
                                              &LibrarianController::onDeviceRemovedNotification);
        m_librarian->getNotifier()->subscribe(this, &LibrarianController::onDeviceAboutToMigrate);
        m_librarian->getNotifier()->subscribe(this, &LibrarianController::onDeviceMigrated);
    }

    // The analysis controller ("Analyzer"), before every controller that queues tracks with it.
    if (analysisControllerMaker)
        m_analysisController = analysisControllerMaker(*this);

    // The browser's track list and the search field's node.
    m_collectionController = zul::make_ref<LibrarianCollectionController>(
        this, "Collection", stateMap, m_librarian, m_jobController);
    m_searchNode = zul::make_ref<RefcountedStateNode>(this, "SearchController", stateMap);
    addChild(m_searchNode.get());
    m_searchNode->createProperty("CurrentItemIndex", State::createIntegerWithValue(0, 0, 0), 0);
    m_searchNode->createProperty("CurrentContentOffset", State::makeDouble(0.0), 0);
    m_searchNode->createProperty("FocusAreaControlAction", State::makeActionTrigger("", ""), 0);
    m_filterBox =
        zul::make_ref<FilterBoxController>(this, stateMap, m_librarian, m_collectionController);
    m_autoPlayLink = std::make_shared<LibraryControllerLink>(m_collectionController.get());
    updateCurrentCollectionController();
    // The drives: their lists, the current drive and the ejection.
    m_devicesController = zul::make_ref<DevicesController>(this, stateMap, this);
    // Re-reading the tags of the chosen tracks.
    m_collectionController->setMetadataRereader(
        [this](const QVector<int64_t>& ids) { reimportTracksMetadata(ids, false); });
    // Files dropped on the track list go into the library.
    m_collectionController->setFileImporter([this](const QList<QUrl>& urls, int insertIndex) {
        importFilesFromFileSystem(urls, insertIndex);
    });

    // One "add to the library and load" property per deck; the URL written to it is taken by
    // the add-and-load controller.
    for (int deck = 1; deck <= m_numberOfDecks; ++deck) {
        m_addToDatabaseAndLoadToDeck.push_back(createProperty(
            "AddToDatabaseAndLoadToDeck" + std::to_string(deck), State::makeUrl(QUrl()), 0));
    }
    // The properties whose changes become library work.
    m_loadedTrackIds = std::make_unique<std::atomic<int64_t>[]>(std::size_t(m_numberOfDecks));
    for (int deck = 1; deck <= m_numberOfDecks; ++deck) {
        m_loadedTrackIds[std::size_t(deck - 1)].store(-1);
        m_loadToDeck.push_back(createProperty("LoadToDeck" + std::to_string(deck),
                                              State::makeActionTrigger("", "Load"), Observe));
        m_deckTrackNames.emplace_back(
            stateMap->getProperty("/Didiro/Deck" + std::to_string(deck) + "/Track/TrackName"));
        m_deckTrackNames.back()->addObserver(this);
        m_deckTempos.emplace_back(stateMap->getProperty("/Didiro/Deck" + std::to_string(deck) +
                                                        "/Track/OriginalTempo"));
        m_deckTempos.back()->addObserver(this);
    }
    m_resetPlayedTracks =
        createProperty("ResetPlayedTracks", State::makeActionTrigger("", "Reset"), Observe);
    m_librarianFileTypes =
        createProperty("LibrarianFileTypes", State::makeStringList(QStringList()), 0);
    m_searchAllProperty =
        createProperty("SearchAll", State::makeTwoState(false, false, "Off", "On", true), Observe);
    m_supportedFileTypesSource =
        zul::refptr<Property>(stateMap->getProperty("/Client/SupportedFileTypes"));
    m_supportedFileTypesSource->addObserver(this);
    m_stopTrackAnalysis = createProperty("StopTrackAnalysis", State::makeActionTrigger("", ""), 0);
    if (!Configuration::isPlayerOrConsole(stateMap)) {
        m_focusArea = zul::refptr<Property>(stateMap->getProperty("/Qml/ControlFocus/FocusArea"));
        m_focusArea->addObserver(this);
    }
    m_analyzeUnanalyzed = zul::refptr<Property>(
        stateMap->getProperty("/Client/Librarian/Analyzer/AnalyzeUnanalyzed"));
    m_stopAnalysis =
        zul::refptr<Property>(stateMap->getProperty("/Client/Librarian/Analyzer/StopAnalysis"));
    m_importKeys =
        zul::refptr<Property>(stateMap->getProperty("/Client/Librarian/Analyzer/ImportKeys"));
    m_importKeys->addObserver(this);
    m_autoAnalysis =
        zul::refptr<Property>(stateMap->getProperty("/Client/Preferences/AutoAnalysis"));
    m_addTrackToAnalysisQueue = zul::refptr<Property>(
        stateMap->getProperty("/Client/Librarian/Analyzer/AddTrackToAnalysisQueue"));
    m_addAndLoadToDeck = zul::make_ref<AddAndLoadToDeckController>(
        stateMap, m_librarian, m_jobController, m_numberOfDecks);
    qRegisterMetaType<Vtr6100Controller*>("Vtr6100Controller*");
    // Held by reference, not by QObject parenthood: its last reference may go on another thread.
    if (Configuration::vtr6100Support(stateMap)) {
        m_vtr6100Controller =
            zul::make_ref<Vtr6100Controller>(this, stateMap, m_librarian, m_jobController);
    }

    m_deviceSearchThread->setObjectName(QStringLiteral("Librarian device search worker"));
    m_deviceSearchWorker->moveToThread(m_deviceSearchThread.get());
    connect(this, &LibrarianController::searchForNewDevices, m_deviceSearchWorker,
            &DeviceSearchWorker::searchForNewDevices, Qt::QueuedConnection);
    connect(m_deviceSearchWorker, &DeviceSearchWorker::searchForNewDevicesFinished, this,
            &LibrarianController::onSearchForNewDevicesFinished, Qt::QueuedConnection);
    connect(m_deviceSearchWorker, &DeviceSearchWorker::deviceLibraryFailed, this,
            &LibrarianController::onDeviceLibraryFailed, Qt::QueuedConnection);
    m_deviceSearchThread->start(QThread::LowPriority);
}

LibrarianController::~LibrarianController()
{
    // Auto play no longer finds the library's lists.
    std::atomic_store(&m_autoPlayLink, std::shared_ptr<LibraryControllerLink>());
    for (const zul::refptr<Property>& name : m_deckTrackNames)
        name->removeObserver(this);
    for (const zul::refptr<Property>& tempo : m_deckTempos)
        tempo->removeObserver(this);
    if (m_supportedFileTypesSource)
        m_supportedFileTypesSource->removeObserver(this);
    if (m_importKeys)
        m_importKeys->removeObserver(this);
    if (m_focusArea)
        m_focusArea->removeObserver(this);
    m_currentCollectionController = nullptr;
    if (m_librarian)
        m_librarian->setCorruptedDeviceCallback(nullptr);
    unsubscribeFromAll();
    // The analysis ends (its queue's thread with it) before the drives and the library go.
    m_analysisController.reset();
    // The drive jobs stop using this controller before anything of it goes.
    if (m_devicesController)
        m_devicesController->detachHost();
    m_deviceSearchWorker->requestStop();
    m_deviceSearchThread->quit();
    if (zul::ShutdownWaits::waitForThread(*m_deviceSearchThread, "The library's drive search")) {
        delete m_deviceSearchWorker;
    } else {
        (void)m_deviceSearchThread.release();
    }
    m_deviceSearchWorker = nullptr;
    if (m_hotPlugger)
        m_hotPlugger->removeObserver(this);
    if (m_vtr6100Controller)
        m_vtr6100Controller->detach();
    m_vtr6100Controller.reset();
    m_addAndLoadToDeck.reset();
    removeEmptyHistoryLists();
    if (m_devicesController)
        m_devicesController->detach();
    m_devicesController.reset();
    if (m_filterBox)
        m_filterBox->detach();
    m_filterBox.reset();
    if (m_collectionController)
        m_collectionController->detach();
    m_collectionController.reset();
    if (m_searchNode)
        m_searchNode->detach();
    m_searchNode.reset();
    if (!zul::ShutdownWaits::waitForPool(*m_updates, "A library update of track metadata"))
        (void)m_updates.release();
}

std::string LibrarianController::sessionHistoryListName()
{
    return "%%%TITLE_NOT_EDITED%%%" + std::to_string(QDateTime::currentSecsSinceEpoch());
}

void LibrarianController::removeEmptyHistoryLists()
{
    if (!m_librarian)
        return;
    // Only the first drive still registered: the one the session's history list was made on.
    for (const std::weak_ptr<librarian::Device>& weak : m_librarian->getDevices()) {
        const std::shared_ptr<librarian::Device> device = weak.lock();
        if (!device)
            continue;
        for (const std::shared_ptr<librarian::Database>& database : device->getDatabasePointers()) {
            const auto connection = database ? database->getMetaDataConnection() : nullptr;
            const int rc =
                connection
                    ? librarian::List::deleteEmptyListsOfType(librarian::HistoryList, *connection)
                    : int(librarian::LeaseFailed);
            if (rc != librarian::Success) {
                qCWarning(lcBrellixDatabase)
                    << "Failed to remove empty history lists on exit. Error code: " << rc;
                return;
            }
        }
        return;
    }
}

zul::refptr<JobController> LibrarianController::jobController() const
{
    return m_jobController.lock();
}

// ---- State reactions ---------------------------------------------------------------------------

namespace {

zul::refptr<TwoStateTranslator> twoStateOf(Property* property)
{
    return property ? property->translatorAs<TwoStateTranslator>() : nullptr;
}

} // namespace

void LibrarianController::importFilesFromFileSystem(const QList<QUrl>& urls, int insertIndex)
{
    Q_UNUSED(insertIndex); // no list is the target: the tracks go into the library
    const zul::refptr<JobController> jobs = m_jobController.lock();
    if (!jobs || urls.isEmpty() || !m_addAndLoadToDeck)
        return;
    auto job = QSharedPointer<AddTracksJob>::create(
        urls, true, m_librarian, m_addAndLoadToDeck->locationPath("ImportedAudioPath"),
        m_addAndLoadToDeck->locationPath("SamplerSetsPath"),
        m_addAndLoadToDeck->locationPath("DrumDecksPath"));
    job->setSupportedExtensions(m_supportedFileTypes.isEmpty()
                                    ? m_addAndLoadToDeck->supportedFileTypes()
                                    : m_supportedFileTypes);
    job->setUseCurrentDevice(Configuration::isZULDJ(m_stateMap.get()));
    assignQueuePolicyLocked(job.data(), &AddAndLoadToDeckController::addTracksPolicy());
    const QSharedPointer<JobEndBeacon> beacon =
        jobs->enqueueJob(job, QStringLiteral("Import files from filesystem"),
                         QStringLiteral("AddTracks"), true, false);
    if (!beacon)
        return;
    if (m_collectionController)
        m_collectionController->beginInserting();
    // The handler lets go of the job and its beacon once it ran.
    auto held = std::make_shared<QSharedPointer<AddTracksJob>>(job);
    auto heldBeacon = std::make_shared<QSharedPointer<JobEndBeacon>>(beacon);
    connect(beacon.data(), &JobEndBeacon::done, this, [this, held, heldBeacon] {
        const QSharedPointer<AddTracksJob> ended = std::exchange(*held, {});
        if (m_collectionController)
            m_collectionController->endInserting();
        const QVector<qint64> ids = ended ? ended->importedIds() : QVector<qint64>();
        const auto autoAnalysis =
            m_autoAnalysis ? m_autoAnalysis->translatorAs<TwoStateTranslator>() : nullptr;
        if (autoAnalysis && autoAnalysis->state() && !ids.isEmpty())
            writeTrackIds(m_addTrackToAnalysisQueue, QVector<int64_t>(ids.begin(), ids.end()));
        QMetaObject::invokeMethod(
            this, [heldBeacon] { heldBeacon->reset(); }, Qt::QueuedConnection);
    });
}

std::set<int64_t> LibrarianController::modifiedTracksOfDevice(const QString& drivePath) const
{
    return m_modifiedTracksOfDevice.value(drivePath);
}

void LibrarianController::updateCurrentCollectionController()
{
    LibrarianCollectionController* chosen = nullptr;
    if (Configuration::isPlayerOrConsole(m_stateMap.get())) {
        // (The hot list and the streaming lists come with their controllers.)
        chosen = m_collectionController.get();
    } else if (m_focusArea) {
        const auto focus = m_focusArea->translatorAs<StringListTranslator>();
        const auto text = m_focusArea->translatorAs<StringTranslator>();
        const QString area = focus ? focus->string() : text ? text->string() : QString();
        if (area == QLatin1String("Tracklist"))
            chosen = m_collectionController.get();
    }
    if (chosen == m_currentCollectionController)
        return;
    LibrarianCollectionController* previous = m_currentCollectionController;
    emit currentCollectionControllerAboutToChange(previous, chosen);
    m_currentCollectionController = chosen;
    emit currentCollectionControllerChanged(previous, chosen);
}

void LibrarianController::setReimportMetaDataOnTrackMoved(bool reimport)
{
    if (reimport == m_reimportMetaDataOnTrackMoved)
        return;
    m_reimportMetaDataOnTrackMoved = reimport;
    emit reimportMetaDataOnTrackMovedChanged(reimport);
}

void LibrarianController::setAnalysisEditable(bool editable)
{
    const zul::refptr<Property> actions[] = {
        m_analyzeUnanalyzed,
        zul::refptr<Property>(
            m_stateMap->getProperty("/Client/Librarian/Collection/AnalyzeSelectedTracks")),
        zul::refptr<Property>(
            m_stateMap->getProperty("/Client/Librarian/Collection/ReAnalyzeSelectedTracks")),
        m_stopAnalysis, m_stopTrackAnalysis};
    for (const zul::refptr<Property>& action : actions) {
        if (const auto state = action ? action->translatorAs<TwoStateTranslator>() : nullptr)
            state->setEditable(editable);
    }
}

int64_t LibrarianController::loadedTrackId(int deck) const
{
    if (deck < 1 || deck > m_numberOfDecks)
        return -1;
    return m_loadedTrackIds[std::size_t(deck - 1)].load();
}

void LibrarianController::stateChanged(Property* property)
{
    if (QThread::currentThread() != thread()) {
        // The property and this object are held while the change waits for this thread.
        const zul::refptr<Property> held(property);
        const zul::refptr<LibrarianController> self(this);
        QMetaObject::invokeMethod(
            this, [self, held] { self->stateChanged(held.get()); }, Qt::QueuedConnection);
        return;
    }
    if (property == m_supportedFileTypesSource.get()) {
        const auto source = property->translatorAs<StringListTranslator>();
        QStringList types = source ? source->entries() : QStringList();
        if (!Configuration::flag(m_stateMap.get(), "LockDeckType"))
            types << QStringLiteral(".clipset") << QStringLiteral(".drumset");
        m_supportedFileTypes = types;
        if (const auto target = m_librarianFileTypes->translatorAs<StringListTranslator>())
            target->setEntries(types);
        return;
    }
    if (m_focusArea && property == m_focusArea.get()) {
        updateCurrentCollectionController();
        return;
    }
    if (property == m_searchAllProperty.get()) {
        const auto state = twoStateOf(property);
        const bool all = state && state->state();
        if (all != m_searchAll) {
            m_searchAll = all;
            if (m_collectionController)
                m_collectionController->restartLastCollectionJob();
        }
        return;
    }
    if (property == m_importKeys.get()) {
        const auto list = property->translatorAs<StringListTranslator>();
        m_importKeysFlag = list && list->index() != 0;
        return;
    }
    if (m_resetPlayedTracks && property == m_resetPlayedTracks.get()) {
        const auto trigger = twoStateOf(property);
        if (trigger && trigger->state()) {
            if (zul::refptr<JobController> jobs = m_jobController.lock()) {
                jobs->enqueueJob(QSharedPointer<ResetPlayedTracksJob>::create(m_librarian),
                                 QStringLiteral("Reset played state"), QStringLiteral("Default"),
                                 true, false);
            }
            trigger->setState(false);
        }
        return;
    }
    for (int deck = 1; deck <= m_numberOfDecks; ++deck) {
        const std::size_t at = std::size_t(deck - 1);
        if (at < m_deckTempos.size() && property == m_deckTempos[at].get())
            storeDeckTempo(deck);
        // A first report comes while the lists are still being made.
        if (at < m_deckTrackNames.size() && property == m_deckTrackNames[at].get()) {
            const auto name = property->translatorAs<StringTranslator>();
            const QString path =
                name ? name->string().normalized(QString::NormalizationForm_C) : QString();
            std::shared_ptr<librarian::Track> track =
                m_librarian && !path.isEmpty()
                    ? m_librarian->findTrackByPathOnAllDevices(path.toStdString())
                    : nullptr;
            m_loadedTrackIds[at].store(track ? track->getUniversalId() : -1);
        }
        if (at < m_loadToDeck.size() && property == m_loadToDeck[at].get()) {
            const auto trigger = twoStateOf(property);
            if (!trigger || !trigger->state())
                continue;
            // Exactly one row of the shown list goes onto the deck.
            LibrarianCollectionController* current = m_currentCollectionController;
            QItemSelectionModel* selection = current ? current->selectionModel() : nullptr;
            if (selection && selection->selectedRows().size() == 1) {
                const QString path = current->trackPathAt(selection->selectedRows().first().row());
                if (!path.isEmpty())
                    current->loadTrackToDeck(path, deck);
            }
            trigger->setState(false);
        }
    }
}

std::shared_ptr<LibraryControllerInterface> LibrarianController::libraryControllerInterface() const
{
    return std::atomic_load(&m_autoPlayLink);
}

void LibrarianController::storeDeckTempo(int deck)
{
    const zul::refptr<JobController> jobs = m_jobController.lock();
    const std::size_t at = std::size_t(deck - 1);
    if (!jobs || at >= m_deckTrackNames.size())
        return;
    const auto name = m_deckTrackNames[at]->translatorAs<StringTranslator>();
    const auto tempo = m_deckTempos[at]->translatorAs<NormalizedFloatTranslator>();
    const QString path = name ? name->string() : QString();
    if (path.isEmpty() || !tempo)
        return;
    // A drive on its way out is not written to.
    const QString ejecting = m_devicesController ? m_devicesController->ejectingDevicePath()
                                                 : QString();
    if (!ejecting.isEmpty() && path.startsWith(ejecting, Qt::CaseSensitive))
        return;
    jobs->enqueueJob(QSharedPointer<UpdateTrackByFilePathJob>::create(
                         m_librarian, path, double(tempo->unnormalized()), true),
                     QStringLiteral("Updating track"), QStringLiteral("Default"), false, false);
}

// ---- Drive lists ------------------------------------------------------------------------------

QStringList LibrarianController::mountedDrivePaths() const
{
    std::lock_guard<std::mutex> lock(m_driveLists->mutex);
    return m_driveLists->mountedDrivePaths;
}

QStringList LibrarianController::corruptedDrivePaths() const
{
    std::lock_guard<std::mutex> lock(m_driveLists->mutex);
    return m_driveLists->corruptedDrivePaths;
}

void LibrarianController::refreshMountedDrivePaths()
{
    const QStringList paths = m_hotPlugger ? m_hotPlugger->mountedDrivePaths() : QStringList();
    std::lock_guard<std::mutex> lock(m_driveLists->mutex);
    m_driveLists->mountedDrivePaths = paths;
}

QString LibrarianController::deviceNameForPath(const QString& path) const
{
    if (m_hotPlugger) {
        if (const UDisksDevicePointer device = m_hotPlugger->deviceForPath(path)) {
            if (!device->displayName.isEmpty())
                return device->displayName;
        }
    }
    return QStringLiteral("(Unknown)");
}

// ---- Drive registration ----------------------------------------------------------------------

void LibrarianController::addDevice(QString path)
{
    if (!m_librarian)
        return;
    const std::string normalized = m_librarian->normalizePath(path.toStdString());
    const QString libraryFolder =
        QString::fromStdString(normalized) + QLatin1String(librarian::locations::kLibraryFolder);
    if (!isNetworkDrivePath(path) && !QFileInfo(libraryFolder).isDir())
        return;
    // A drive whose database was found corrupted is not taken again.
    if (corruptedDrivePaths().contains(QString::fromStdString(normalized)) ||
        corruptedDrivePaths().contains(path))
        return;
    const DriveRegistration registration = registerDriveWithLibrary(*m_librarian, normalized);
    if (registration.libraryFailed) {
        qCWarning(lcBrellixDatabase)
            << "The library of the drive cannot be opened; the drive is not used:" << path;
        QMetaObject::invokeMethod(
            this, [this, path] { onDeviceLibraryFailed(path); }, Qt::QueuedConnection);
    }
}

bool LibrarianController::releaseDevice(QString path)
{
    if (m_remoteEjectionAge) {
        const qint64 age = m_remoteEjectionAge();
        if (age >= 0 && age < kRemoteEjectionWindowMs) {
            qCWarning(lcBrellixDatabase).nospace()
                << "Rejecting ejection request, because there is a remote device ejection in "
                   "progress (started "
                << age << "ms ago).";
            return false;
        }
    }
    if (!isNetworkDrivePath(path)) {
        // The sharing service belongs to the idle thread.
        if (QThread::currentThread() == thread())
            removeDeviceFromNfs(path);
        else
            QMetaObject::invokeMethod(
                this, [this, path] { removeDeviceFromNfs(path); }, Qt::QueuedConnection);
    }
    if (!m_librarian)
        return false;
    const std::string unitPath =
        path.replace(QLatin1String("/net:/"), QLatin1String("net://")).toStdString();
    const int result = m_librarian->removeDeviceForPath(unitPath);
    if (result == 0)
        qCWarning(lcBrellixDatabase)
            << "Failed to remove device from Librarian. Path of device:" << path;
    return result != 0;
}

bool LibrarianController::isDeviceRegistered(QString path) const
{
    if (!m_librarian)
        return false;
    for (const std::shared_ptr<librarian::Device>& device : m_librarian->getDeviceList()) {
        if (QString::fromStdString(device->rootPath()) == path)
            return true;
    }
    return false;
}

void LibrarianController::removeDeviceFromNfs(QString pathToDevice)
{
    if (isNetworkDrivePath(pathToDevice) || !m_nfs)
        return;
    m_nfs->unmountDirectory(QUrl::fromLocalFile(pathToDevice));
}

void LibrarianController::blockDeviceForNfs(QString pathToDevice)
{
    if (isNetworkDrivePath(pathToDevice) || !m_nfs)
        return;
    const QUrl url = QUrl::fromLocalFile(pathToDevice);
    bool shared = m_nfs->rootDirectory() && m_nfs->rootDirectory()->isDirectoryMounted(url);
    if (shared) {
        m_nfs->unmountDirectory(url);
    } else if (m_nfs->blockedDrives().value(url, false)) {
        m_nfs->unmountDirectory(url);
        shared = true;
    }
    m_nfs->blockedDrives().insert(url, shared);
}

void LibrarianController::allowDeviceForNfs(QString pathToDevice)
{
    if (isNetworkDrivePath(pathToDevice) || !m_nfs)
        return;
    const QUrl url = QUrl::fromLocalFile(pathToDevice);
    if (!m_nfs->blockedDrives().contains(url))
        return;
    const bool share = m_nfs->blockedDrives().take(url);
    if (!share)
        return;
    const int fileSystem = m_hotPlugger ? m_hotPlugger->fileSystemTypeForPath(pathToDevice) : 0;
    const int64_t limit = fileSystem == zulDeviceHotPlugger::FAT32
                              ? DeviceModel::kFat32FileSizeLimit
                              : DeviceModel::kNoFileSizeLimit;
    m_nfs->mountDirectory(url, deviceNameForPath(pathToDevice), limit);
}

QStringList LibrarianController::getDeviceList() const
{
    QStringList paths;
    if (!m_librarian)
        return paths;
    for (const std::shared_ptr<librarian::Device>& device : m_librarian->getDeviceList()) {
        const QString root = QString::fromStdString(device->rootPath());
        if (!root.isEmpty())
            paths << root;
    }
    return paths;
}

void LibrarianController::setDeviceEjectedImproperly(bool value, const QString& path)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, value, path] { setDeviceEjectedImproperly(value, path); },
            Qt::QueuedConnection);
        return;
    }
    if (value == m_deviceEjectedImproperly)
        return;
    m_deviceEjectedImproperly = value;
    if (zul::refptr<JobController> jobs = m_jobController.lock())
        jobs->abortJobsOfDevice(path);
    emit deviceEjectedImproperlyChanged(path);
}

// ---- Hot plug --------------------------------------------------------------------------------

void LibrarianController::notifyDeviceChanged(
    zulDeviceHotPluggerObserver::NotificationType notificationType, QString path)
{
    const int type = notificationType;
    QMetaObject::invokeMethod(
        this, [this, type, path] { onDeviceChanged(type, path); }, Qt::QueuedConnection);
}

void LibrarianController::onDeviceChanged(int type, const QString& path)
{
    if (type == StorageDeviceAdded) {
        refreshMountedDrivePaths();
        handleDeviceChange();
        emit searchForNewDevices();
        if (m_devicesController && Configuration::isPlayerOrConsole(m_stateMap.get()))
            m_devicesController->checkDeviceForFirmwareUpdate(path);
    } else if (type == StorageDeviceRemoved) {
        refreshMountedDrivePaths();
        if (zul::refptr<JobController> jobs = m_jobController.lock())
            jobs->abortJobsOfDevice(path);
        handleDeviceRemoval(path);
    }
}

bool LibrarianController::notifyDeviceEjectionRequested(QString path)
{
    Q_UNUSED(path);
    return true;
}

void LibrarianController::notifyUnsupportedStorageDeviceDetected(QString name)
{
    emit unsupportedStorageDeviceDetected(name);
    if (!Configuration::isPlayerOrConsole(m_stateMap.get()))
        notifyDeviceChanged(StorageDeviceAdded, name);
}

void LibrarianController::notifyDeviceEjectionFailed(QString path)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, path] { notifyDeviceEjectionFailed(path); }, Qt::QueuedConnection);
        return;
    }
    qCWarning(lcBrellixDatabase).noquote() << "Failed to unmount device: " + path;
    if (m_hotPlugger)
        emit deviceCanNotBeEjected(deviceNameForPath(path));
}

void LibrarianController::handleDeviceRemoval(const QString& path)
{
    if (isDeviceRegistered(path) && !isNetworkDrivePath(path))
        setDeviceEjectedImproperly(true, path);
    if (m_librarian) {
        const std::string unitPath = path.toStdString();
        std::shared_ptr<librarian::Device> device = m_librarian->getDeviceForPath(unitPath);
        // Only the drive itself: a path that no drive root names leaves every device alone.
        if (device && device->rootPath() == m_librarian->normalizePath(unitPath)) {
            m_librarian->removeDevice(device);
            m_librarian->notifyDeviceRemoved(device);
            // The file-system browsing database forgets the drive's files.
            zul::refptr<JobController> jobs = m_jobController.lock();
            if (jobs && m_librarian->getSingleDatabase(librarian::FileSystemDatabase)) {
                jobs->enqueueJob(QSharedPointer<RemoveTracksFromFilesystemDatabaseJob>::create(
                                     m_librarian, device->rootPath()),
                                 QStringLiteral("Removing tracks of %1 from filesystem database")
                                     .arg(QString::fromStdString(device->rootPath())));
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_driveLists->mutex);
        m_driveLists->corruptedDrivePaths.removeAll(path);
        m_pendingCorruptedDrivePaths.removeAll(path);
    }
    m_modifiedTracksOfDevice.remove(path);
    if (m_devicesController) {
        const zul::refptr<DevicesController> devices = m_devicesController;
        if (QThread::currentThread() == devices->thread())
            devices->removeDeviceFromMigratingDevices(path);
        else
            QMetaObject::invokeMethod(
                devices.get(), [devices, path] { devices->removeDeviceFromMigratingDevices(path); },
                Qt::QueuedConnection);
    }
    handleDeviceChange();
}

void LibrarianController::onDeviceAboutToMigrate(
    const librarian::DeviceNotification::AboutToMigrate& notification)
{
    if (!notification.device)
        return;
    const QString path = QString::fromStdString(notification.device->rootPath());
    QMetaObject::invokeMethod(
        this,
        [this, path] {
            if (m_devicesController)
                m_devicesController->onDeviceAboutToMigrate(path);
        },
        Qt::QueuedConnection);
}

void LibrarianController::onDeviceMigrated(
    const librarian::DeviceNotification::Migrated& notification)
{
    if (!notification.device)
        return;
    const QString path = QString::fromStdString(notification.device->rootPath());
    const bool success = notification.success;
    QMetaObject::invokeMethod(
        this,
        [this, path, success] {
            if (m_devicesController)
                m_devicesController->onDeviceMigrated(path, success);
            onDevicesChanged();
        },
        Qt::QueuedConnection);
}

void LibrarianController::handleDeviceChange()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this] { handleDeviceChange(); }, Qt::QueuedConnection);
        return;
    }
    if (m_devicesController && m_devicesController->updateLocalDevices())
        onDevicesChanged();
}

void LibrarianController::onDevicesChanged()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this] { onDevicesChanged(); }, Qt::QueuedConnection);
        return;
    }
    setDeviceChanging(true);
    if (m_devicesController)
        m_devicesController->updateDeviceLists();
    setDeviceChanging(false);
    if (m_devicesController) {
        m_devicesController->updateConnectedDeviceFlags();
        m_devicesController->ensureCurrentDevicePresent();
    }
}

bool LibrarianController::isAnalysingDrive(const QString& drivePath) const
{
    std::function<bool(const QString&)> check;
    {
        std::lock_guard<std::mutex> lock(m_deviceSwitchMutex);
        check = m_analysisDriveCheck;
    }
    return check && check(drivePath);
}

void LibrarianController::setAnalysisDriveCheck(std::function<bool(const QString&)> check)
{
    std::lock_guard<std::mutex> lock(m_deviceSwitchMutex);
    m_analysisDriveCheck = std::move(check);
}

QString LibrarianController::currentDevicePath() const
{
    std::lock_guard<std::mutex> lock(m_deviceSwitchMutex);
    return m_currentDevicePath;
}

void LibrarianController::switchCurrentDevice(const QString& oldPath, const QString& newPath)
{
    // The shown list empties first (queued: the caller is a job that must not wait for the
    // idle thread).
    if (m_collectionController) {
        const zul::refptr<LibrarianCollectionController> collection = m_collectionController;
        QMetaObject::invokeMethod(
            collection.get(), [collection] { collection->setEmptyCollection(6); },
            Qt::QueuedConnection);
    }
    if (!m_librarian)
        return;
    std::lock_guard<std::mutex> lock(m_deviceSwitchMutex);
    if (isNetworkDrivePath(oldPath))
        m_librarian->removeDeviceForPath(
            QString(oldPath)
                .replace(QLatin1String("/net:/"), QLatin1String("net://"))
                .toStdString());
    m_currentDevicePath = newPath;
    if (isNetworkDrivePath(newPath))
        (void)m_librarian->getOrCreateDeviceForPath(newPath.toStdString());
    const std::string current =
        newPath.isEmpty() ? std::string("/media/wm55-internal/") : newPath.toStdString();
    m_librarian->setCurrentDevice(m_librarian->getDeviceForPath(current));
}

void LibrarianController::resetFilters()
{
    if (m_filterBox)
        m_filterBox->resetFilters();
}

void LibrarianController::onDeviceRemovedNotification(
    const librarian::DeviceNotification::Removed& notification)
{
    if (!notification.device)
        return;
    const QString path = QString::fromStdString(notification.device->rootPath());
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, path] { handleDeviceRemoval(path); }, Qt::QueuedConnection);
        return;
    }
    handleDeviceRemoval(path);
}

// ---- Device search ---------------------------------------------------------------------------

void LibrarianController::onSearchForNewDevicesFinished(LibrarianDeviceList newDevices)
{
    QStringList paths;
    for (const std::shared_ptr<librarian::Device>& device : newDevices) {
        if (!device)
            continue;
        paths << QString::fromStdString(device->rootPath());
        qCInfo(lcBrellixDatabase) << "Drive in the library:" << paths.last();
    }
    // The new drives' libraries are ready (they were brought to the current schema as they
    // opened): the device model follows. The history list is made when a drive is chosen.
    handleDeviceChange();
    const zul::refptr<JobController> jobs = m_jobController.lock();
    if (jobs && Configuration::flag(m_stateMap.get(), "CheckForModifiedTracks")) {
        m_checkBeacons.erase(std::remove_if(m_checkBeacons.begin(), m_checkBeacons.end(),
                                            [](const QSharedPointer<JobEndBeacon>& beacon) {
                                                return !beacon || !beacon->isActive();
                                            }),
                             m_checkBeacons.end());
        for (const std::shared_ptr<librarian::Device>& device : newDevices) {
            if (!device)
                continue;
            const QString path = QString::fromStdString(device->rootPath());
            const QString name = deviceNameForPath(path);
            auto check =
                QSharedPointer<CheckForModifiedTracksJob>::create(device, m_librarian, name);
            const QSharedPointer<JobEndBeacon> beacon =
                jobs->enqueueJob(check, QStringLiteral("Upgrading database of %1").arg(name),
                                 QStringLiteral("Default"), false, false);
            if (!beacon)
                continue;
            // The handler lets go of the job once it ran.
            auto held = std::make_shared<QSharedPointer<CheckForModifiedTracksJob>>(check);
            connect(beacon.data(), &JobEndBeacon::done, this, [this, held, path] {
                if (const auto ended = std::exchange(*held, {}))
                    m_modifiedTracksOfDevice[path] = ended->modifiedTracks();
            });
            m_checkBeacons.push_back(beacon);
        }
    }
    emit devicesRegistered(paths);
}

void LibrarianController::onDeviceLibraryFailed(QString path)
{
    reportCorruptedDrive(path);
}

// ---- Corruption ------------------------------------------------------------------------------

void LibrarianController::onDatabaseCorruption(const std::shared_ptr<librarian::Device>& device)
{
    if (!device)
        return;
    const QString path = QString::fromStdString(device->rootPath());
    qCCritical(lcBrellixDatabase) << "Device's database is corrupted" << path;
    QMetaObject::invokeMethod(
        this, [this, path] { reportCorruptedDrive(path); }, Qt::QueuedConnection);
}

void LibrarianController::reportCorruptedDrive(const QString& path)
{
    bool show = false;
    {
        std::lock_guard<std::mutex> lock(m_driveLists->mutex);
        if (!m_driveLists->corruptedDrivePaths.contains(path))
            m_driveLists->corruptedDrivePaths << path;
        if (m_corruptedNotificationsStarted)
            show = true;
        else if (!m_pendingCorruptedDrivePaths.contains(path))
            m_pendingCorruptedDrivePaths << path;
    }
    // The drive is not offered for choosing.
    if (m_devicesController)
        m_devicesController->deviceModel()->setCorrupted(path, true);
    if (show)
        emit corruptedDevicePathChanged(path, deviceNameForPath(path));
}

void LibrarianController::startCorruptedDatabaseNotifications()
{
    QStringList pending;
    {
        std::lock_guard<std::mutex> lock(m_driveLists->mutex);
        m_corruptedNotificationsStarted = true;
        pending.swap(m_pendingCorruptedDrivePaths);
    }
    for (const QString& path : pending)
        emit corruptedDevicePathChanged(path, deviceNameForPath(path));
}

// ---- Metadata of tracks ----------------------------------------------------------------------

void LibrarianController::updateMetaData(int64_t universalId, int role, const QVariant& value)
{
    updateMetaDataInternal(MetaDataUpdateJob::Track(qint64(universalId)), role, value);
}

void LibrarianController::updateMetaData(const QString& path, int field, const QVariant& value)
{
    if (!m_writeTagsToFiles)
        return;
    updateMetaDataInternal(MetaDataUpdateJob::Track(path), field, value);
}

void LibrarianController::updateMetaDataInternal(MetaDataUpdateJob::Track track, int metaDataField,
                                                 QVariant value)
{
    auto job = QSharedPointer<MetaDataUpdateJob>::create(
        m_librarian ? m_librarian->getFileFactory() : nullptr, m_librarian, std::move(track),
        metaDataField, std::move(value));
    if (zul::refptr<JobController> jobs = m_jobController.lock()) {
        jobs->enqueueJob(job, QStringLiteral("Metadata update"), QStringLiteral("Default"));
        return;
    }
    // Without a job controller the edit runs on the controller's own update worker.
    m_updates->start(QRunnable::create([job] { job->blockingExecute(); }));
}

void LibrarianController::setDeviceChanging(bool changing)
{
    if (m_deviceChanging == changing)
        return;
    m_deviceChanging = changing;
    emit isDeviceChangingChanged();
}

bool LibrarianController::waitForUpdates(int msecs)
{
    return m_updates->waitForDone(msecs);
}

void LibrarianController::reimportTracksMetadata(QVector<int64_t> universalIdsOfTracks, bool silent)
{
    if (universalIdsOfTracks.isEmpty() || !m_librarian)
        return;
    const zul::refptr<StringListTranslator> importKeys =
        m_importKeys ? m_importKeys->translatorAs<StringListTranslator>() : nullptr;
    auto job = QSharedPointer<ReimportTrackMetadataJob>::create(
        QVector<qint64>(universalIdsOfTracks.begin(), universalIdsOfTracks.end()), m_librarian,
        importKeys && importKeys->index() != 0);
    if (zul::refptr<JobController> jobs = m_jobController.lock()) {
        // One re-import at a time.
        static ThreadWeaver::ResourceRestrictionPolicy oneAtATime(1);
        assignQueuePolicyLocked(job.data(), &oneAtATime);
        jobs->enqueueJob(job, QStringLiteral("Re-import track information"),
                         QStringLiteral("ReimportMetadata"), !silent);
        return;
    }
    // Without a job controller the re-import runs on the controller's own update worker.
    m_updates->start(QRunnable::create([job] { job->blockingExecute(); }));
}

void LibrarianController::onClearStreamingDatabase(QString accountLabel)
{
    if (zul::refptr<JobController> jobs = m_jobController.lock()) {
        jobs->enqueueJob(QSharedPointer<EmptyDatabaseJob>::create(
                             zul::refptr<LibrarianController>(this), std::move(accountLabel)),
                         QStringLiteral("Empty Database"), QStringLiteral("Default"), true);
    }
}

// ---- Database clean-up -------------------------------------------------------------------

void LibrarianController::cleanupDatabases()
{
    if (!m_cleanupDatabasesInProgress) {
        m_cleanupDatabasesInProgress = true;
        emit isCleanupDatabasesInProgressChanged();
    }
    const auto starter = LibraryTaskStarters::installed().cleanUpDatabases;
    if (!starter) {
        QMetaObject::invokeMethod(this, "onCleanupDatabasesInParallelFinished",
                                  Qt::QueuedConnection, Q_ARG(bool, false));
        return;
    }
    zulUtils::future::FutureForward<bool>::forward(
        starter(std::weak_ptr<librarian::Librarian>(m_librarian)), this,
        "onCleanupDatabasesInParallelFinished(bool)");
}

void LibrarianController::onCleanupDatabasesInParallelFinished(bool wasSuccessful)
{
    if (m_cleanupDatabasesInProgress) {
        m_cleanupDatabasesInProgress = false;
        emit isCleanupDatabasesInProgressChanged();
    }
    if (!wasSuccessful) {
        qCWarning(lcBrellixDatabase) << "Failure while optimizing databases";
        emit failureWhileOptimizingDatabases();
    }
}
