#include "library/Vtr6100Controller.h"

#include "didiro/Configuration.h"
#include "librarian/Device.h"
#include "librarian/Librarian.h"
#include "library/GetUnanalyzedFilesOfDeviceJob.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "statemap/tree/StateMap.h"
#include "statemap/translators/Int64ArrayTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"

#include <QMetaType>

#include <algorithm>

namespace {

constexpr const char* kAnalysisQueuePath = "/Client/Librarian/Analyzer/AddTrackToAnalysisQueue";

QString vtrTrackNameOf(Property* property)
{
    if (!property)
        return QString();
    auto text = property->translatorAs<StringTranslator>();
    return text ? text->string() : QString();
}

// Whether `path` lies on the drive at `drive`: the drive itself or below it, by whole path
// components. An empty drive holds nothing.
bool vtrPathIsOnDrive(const QString& path, QString drive)
{
    while (drive.size() > 1 && drive.endsWith(QLatin1Char('/')))
        drive.chop(1);
    if (drive.isEmpty() || path.isEmpty())
        return false;
    if (drive == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == drive || (path.startsWith(drive) && path.at(drive.size()) == QLatin1Char('/'));
}

} // namespace

Vtr6100Controller::Vtr6100Controller(zul::INode* parent, StateMap* map,
                                     std::weak_ptr<librarian::Librarian> librarian,
                                     zul::weakptr<JobController> jobController, QObject* owner)
    : QObject(owner), StateNode(parent, "vtr6100", map, StateNode::AddToParent),
      m_librarian(std::move(librarian)), m_jobController(std::move(jobController))
{
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<QVector<int64_t>>("QVector<int64_t>");
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
    if (!map)
        return;
    m_addTrackToAnalysisQueue = zul::refptr<Property>(map->getProperty(kAnalysisQueuePath));
    m_numberOfDecks = int(std::min(Configuration::numberOfDecks(map), 64u));
    for (int deck = 1; deck <= m_numberOfDecks; ++deck) {
        const std::string prefix = "/Didiro/Deck" + std::to_string(deck) + "/Track/";
        m_unload.emplace_back(map->getProperty(prefix + "Unload"));
        m_trackName.emplace_back(map->getProperty(prefix + "TrackName"));
        m_trackPaths << QString();
        m_pathReplaced.push_back(0);
    }
    // Adding an observer reports the current value at once, so the bookkeeping must be ready.
    for (const zul::refptr<Property>& trackName : m_trackName)
        trackName->addObserver(this);
}

Vtr6100Controller::~Vtr6100Controller()
{
    // No deck report may reach the members while they go.
    for (const zul::refptr<Property>& trackName : m_trackName)
        trackName->removeObserver(this);
    {
        std::lock_guard<std::mutex> lock(m_conversionMutex);
        for (const auto& entry : m_conversionJobs) {
            if (entry.first)
                entry.first->interruptJob();
        }
    }
    m_scans.clear();
}

bool Vtr6100Controller::isUpdatingVtrDatabase() const
{
    std::lock_guard<std::mutex> lock(m_conversionMutex);
    return m_isUpdatingVtrDatabase;
}

QString Vtr6100Controller::rememberedTrackPath(int deck) const
{
    std::lock_guard<std::mutex> lock(m_deckMutex);
    if (deck < 1 || deck > m_trackPaths.size())
        return QString();
    return m_trackPaths.at(deck - 1);
}

void Vtr6100Controller::stateChanged(Property* property)
{
    for (int i = 0; i < int(m_trackName.size()); ++i) {
        if (m_trackName[size_t(i)].get() != property)
            continue;
        const QString name = vtrTrackNameOf(property);
        std::lock_guard<std::mutex> lock(m_deckMutex);
        if (m_pathReplaced[size_t(i)] == 0)
            m_trackPaths[i] = name;
        return;
    }
}

void Vtr6100Controller::convertDevice(QString) {}

void Vtr6100Controller::checkIfDriveHaveUnalyzedTracks(QString devicePath)
{
    if (devicePath.isEmpty())
        return;
    startScan(devicePath, true);
}

void Vtr6100Controller::enqueueUnanalyzedFilesJob(QString devicePath)
{
    if (!m_jobController.lock())
        return;
    startScan(devicePath, false);
}

void Vtr6100Controller::startScan(const QString& devicePath, bool countOnly)
{
    std::shared_ptr<librarian::Librarian> library = m_librarian.lock();
    if (!library)
        return;
    std::shared_ptr<librarian::Device> device = library->getDeviceForPath(devicePath.toStdString());
    if (!device)
        return;
    zul::refptr<JobController> jobs = m_jobController.lock();
    if (!jobs)
        return;
    const std::string key = device->rootPath();
    if (m_scans.count(key))
        return;
    auto job = QSharedPointer<GetUnanalyzedFilesOfDeviceJob>::create(device, countOnly);
    m_scans.emplace(key, job);
    if (countOnly) {
        connect(job.data(), &GetUnanalyzedFilesOfDeviceJob::numberToAnalyze, this,
                &Vtr6100Controller::onUnanlyzedJobStarted);
    } else {
        connect(job.data(), &GetUnanalyzedFilesOfDeviceJob::tracksToAnalyze, this,
                &Vtr6100Controller::startAnalysisJob);
    }
    connect(job.data(), &GetUnanalyzedFilesOfDeviceJob::pathOfDriveFinished, this,
            &Vtr6100Controller::onUnanlyzedJobFinished);
    if (!jobs->enqueueJob(job, QString::fromLatin1(kScanJobName)))
        m_scans.erase(key); // the queue is gone: the scan never runs
}

bool Vtr6100Controller::isJobGettingListOfTracksToAnalyzeFromDevice(QString devicePath)
{
    const std::string path = devicePath.toStdString();
    for (const auto& entry : m_scans) {
        if (entry.second && entry.second->device() && entry.second->device()->rootPath() == path)
            return true;
    }
    return false;
}

void Vtr6100Controller::interruptAllVtrDatabaseUpdate()
{
    std::lock_guard<std::mutex> lock(m_conversionMutex);
    for (const auto& entry : m_conversionJobs) {
        if (entry.first)
            entry.first->interruptJob();
    }
}

void Vtr6100Controller::interruptVtrDatabaseUpdate(QString) {}

bool Vtr6100Controller::isDriveExporting(QString)
{
    return false;
}

void Vtr6100Controller::onIncompatibleTracks(int incompatibleTracks, int unanalyzedTracks,
                                             int missingTracks)
{
    if (incompatibleTracks == 0 && unanalyzedTracks == 0 && missingTracks == 0)
        return;
    emit incompatibleVtrTracks(incompatibleTracks, unanalyzedTracks, missingTracks);
}

void Vtr6100Controller::unloadDecks(QMap<QString, QString> unloadTracks)
{
    std::vector<zul::refptr<Property>> toUnload;
    {
        std::lock_guard<std::mutex> lock(m_deckMutex);
        for (int i = 0; i < m_trackPaths.size(); ++i) {
            auto entry = unloadTracks.constFind(m_trackPaths.at(i));
            if (entry == unloadTracks.constEnd())
                continue;
            m_pathReplaced[size_t(i)] = 1;
            m_trackPaths[i] = entry.value();
            toUnload.push_back(m_unload[size_t(i)]);
        }
    }
    // Outside the lock: unloading changes the deck's "TrackName", which comes back here.
    for (const zul::refptr<Property>& unload : toUnload) {
        if (auto trigger = unload->translatorAs<TwoStateTranslator>())
            trigger->setState(true);
    }
}

void Vtr6100Controller::unloadDecksByDrive(QString drive)
{
    std::vector<zul::refptr<Property>> toUnload;
    {
        std::lock_guard<std::mutex> lock(m_deckMutex);
        for (int i = 0; i < m_trackPaths.size(); ++i) {
            if (vtrPathIsOnDrive(m_trackPaths.at(i), drive))
                toUnload.push_back(m_unload[size_t(i)]);
        }
    }
    for (const zul::refptr<Property>& unload : toUnload) {
        if (auto trigger = unload->translatorAs<TwoStateTranslator>())
            trigger->setState(true);
    }
}

void Vtr6100Controller::startAnalysisJob(QVector<int64_t> universalIdsOfAddedTracks)
{
    if (universalIdsOfAddedTracks.isEmpty() || !m_addTrackToAnalysisQueue)
        return;
    if (auto queue = m_addTrackToAnalysisQueue->translatorAs<Int64ArrayTranslator>())
        queue->setArray(universalIdsOfAddedTracks);
    else
        m_addTrackToAnalysisQueue->setState(
            Int64ArrayTranslator::makeState(universalIdsOfAddedTracks));
}

void Vtr6100Controller::onUnanlyzedJobStarted(std::string drivePath, int unanalyzedTracks)
{
    if (unanalyzedTracks != 0)
        emit unanalyzedVtrTracks(QString::fromStdString(drivePath), unanalyzedTracks);
}

void Vtr6100Controller::onUnanlyzedJobFinished(std::string)
{
    for (auto it = m_scans.begin(); it != m_scans.end();) {
        if (!it->second || !it->second->isRunning())
            it = m_scans.erase(it);
        else
            ++it;
    }
}

void Vtr6100Controller::onConvertJobDone()
{
    bool updating = false;
    {
        std::lock_guard<std::mutex> lock(m_conversionMutex);
        if (auto* beacon = qobject_cast<JobEndBeacon*>(sender())) {
            m_conversionJobs.erase(std::remove_if(m_conversionJobs.begin(), m_conversionJobs.end(),
                                                  [beacon](const auto& entry) {
                                                      return entry.first.data() == beacon;
                                                  }),
                                   m_conversionJobs.end());
        }
        m_isUpdatingVtrDatabase = !m_conversionJobs.isEmpty();
        updating = m_isUpdatingVtrDatabase;
    }
    // Emitted on every call, outside the lock: a receiver may read the property at once.
    emit isUpdatingVtrDatabaseChanged(updating);
}
