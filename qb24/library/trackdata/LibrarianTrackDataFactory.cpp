#include "library/trackdata/LibrarianTrackDataFactory.h"

#include "library/trackdata/LibrarianTrackData.h"
#include "librarian/Database.h"
#include "librarian/EDatabaseType.h"
#include "librarian/Librarian.h"
#include "librarian/Track.h"
#include "tables/LoggingCategories.h"

#include <QFileInfo>

#include <mutex>
#include <vector>

namespace {

void registerFactoryMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<LibrarianTrackDataConstructionInfo>("LibrarianTrackDataConstructionInfo");
        qRegisterMetaType<TrackDataPromise>("std::shared_ptr<std::promise<ITrackData*> >");
        qRegisterMetaType<TrackDataPromise>("TrackDataPromise");
        return true;
    }();
    (void)registered;
}

// A private copy of a library row, bound to the same database.
std::shared_ptr<librarian::Track> copyOf(const std::shared_ptr<librarian::Track>& track)
{
    return track ? std::make_shared<librarian::Track>(*track) : nullptr;
}

// The track an external-track entry stands for, when it can be found.
std::shared_ptr<librarian::Track> resolveExternal(std::shared_ptr<librarian::Track> track,
                                                  librarian::Librarian& library)
{
    if (track && track->isExternalTrack.getValue()) {
        if (std::shared_ptr<librarian::Track> target = track->getExternalTrack(library))
            return target;
    }
    return track;
}

} // namespace

LibrarianTrackDataFactory::LibrarianTrackDataFactory(
    const std::shared_ptr<librarian::Librarian>& librarian,
    std::shared_ptr<zulFileFactory> fileFactory, std::shared_ptr<QObject> analysisManager,
    double tempoMinimum, double tempoMaximum, int platformKind, QObject* parent)
    : QObject(parent), ITrackDataFactory(std::move(fileFactory)), m_librarian(librarian),
      m_analysisManager(std::move(analysisManager)), m_tempoMinimum(tempoMinimum),
      m_tempoMaximum(tempoMaximum), m_platformKind(platformKind)
{
    registerFactoryMetaTypes();
    connect(this, &LibrarianTrackDataFactory::createTrackDataDeferred, this,
            &LibrarianTrackDataFactory::onCreateTrackDataDeferred, Qt::QueuedConnection);
}

LibrarianTrackDataFactory::~LibrarianTrackDataFactory() = default;

int LibrarianTrackDataFactory::platformKindFor(bool playerOrConsole,
                                               const QString& configurationName)
{
    if (playerOrConsole)
        return 1;
    return configurationName == QLatin1String("ZULDJ") ? 2 : 0;
}

QString LibrarianTrackDataFactory::cacheKeyOf(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.size() < 2 ? info.absoluteFilePath() : canonical;
}

std::size_t LibrarianTrackDataFactory::cacheSize() const
{
    std::shared_lock<std::shared_mutex> lock(m_cacheLock);
    return m_cache.size();
}

void LibrarianTrackDataFactory::purgeDeadEntries()
{
    std::unique_lock<std::shared_mutex> lock(m_cacheLock);
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (!it->second.lock())
            it = m_cache.erase(it);
        else
            ++it;
    }
}

zul::refptr<ITrackData> LibrarianTrackDataFactory::findCachedTrackData(const QString& key)
{
    auto it = m_cache.find(key);
    if (it == m_cache.end())
        return nullptr;
    zul::refptr<ITrackData> cached = it->second.lock();
    if (cached && cached->isTrackDatabaseAvailable())
        return cached;
    m_cache.erase(it);
    return nullptr;
}

zul::refptr<ITrackData> LibrarianTrackDataFactory::createTrackData(const QString& path)
{
    purgeDeadEntries();
    QString key = cacheKeyOf(path);
    {
        std::unique_lock<std::shared_mutex> lock(m_cacheLock);
        if (zul::refptr<ITrackData> cached = findCachedTrackData(key))
            return cached;
    }
    const std::string utf8 = path.normalized(QString::NormalizationForm_C).toUtf8().toStdString();
    const std::shared_ptr<librarian::Librarian> library = m_librarian.lock();
    if (!library)
        return nullptr;

    std::shared_ptr<librarian::Track> track;
    if (std::shared_ptr<librarian::Track> found = library->getTrackByPath(utf8)) {
        track = copyOf(found);
    } else if (std::shared_ptr<librarian::Track> serato =
                   library->getTrackByPathInPerDeviceDatabase(utf8)) {
        // Serato's own rows stay where they are: the track data works on the copy.
        track = resolveExternal(copyOf(serato), *library);
    } else if (std::shared_ptr<librarian::Database> streaming =
                   library->getSingleDatabase(librarian::StreamingDatabase)) {
        if (std::shared_ptr<librarian::Track> streamed = streaming->getTrackByPath(utf8)) {
            // Streamed tracks share one entry per address (the part before the first '.').
            const int dot = path.indexOf(QLatin1Char('.'));
            key = dot < 0 ? path : path.left(dot);
            {
                std::unique_lock<std::shared_mutex> lock(m_cacheLock);
                auto it = m_cache.find(key);
                if (it != m_cache.end()) {
                    zul::refptr<ITrackData> cached = it->second.lock();
                    if (cached && cached->isTrackDatabaseAvailable() && cached->path() == path)
                        return cached;
                    m_cache.erase(it);
                }
            }
            track = resolveExternal(copyOf(streamed), *library);
        }
    }
    if (!track) {
        if (std::shared_ptr<librarian::Database> fileSystem =
                library->getSingleDatabase(librarian::FileSystemDatabase)) {
            if (std::shared_ptr<librarian::Track> browsed = fileSystem->getTrackByPath(utf8))
                track = copyOf(browsed);
        }
    }

    LibrarianTrackDataConstructionInfo info;
    info.track = track;
    info.librarian = library;
    info.path = path;
    info.analysisManager = m_analysisManager.get();
    info.fileFactory = fileFactory();
    info.tempoMinimum = m_tempoMinimum;
    info.tempoMaximum = m_tempoMaximum;
    {
        std::shared_lock<std::shared_mutex> lock(m_cacheLock);
        info.controller = m_controller;
    }
    info.platformKind = m_platformKind;
    zul::refptr<LibrarianTrackData> owned(new LibrarianTrackData(info));
    owned->startBackgroundWork();
    zul::refptr<ITrackData> created(owned);

    std::unique_lock<std::shared_mutex> lock(m_cacheLock);
    if (zul::refptr<ITrackData> cached = findCachedTrackData(key))
        return cached;
    m_cache[key] = zul::weakptr<ITrackData>(created);
    return created;
}

bool LibrarianTrackDataFactory::writeAllPerformanceData()
{
    std::vector<zul::refptr<ITrackData>> alive;
    {
        std::shared_lock<std::shared_mutex> lock(m_cacheLock);
        for (const auto& entry : m_cache) {
            if (zul::refptr<ITrackData> trackData = entry.second.lock())
                alive.push_back(trackData);
        }
    }
    bool result = true;
    for (const zul::refptr<ITrackData>& trackData : alive) {
        auto* library = dynamic_cast<LibrarianTrackData*>(trackData.get());
        if (!library)
            continue;
        if (library->performanceData() && library->track())
            result = library->writePerformanceData(false) && result;
        else
            result = false;
    }
    return result;
}

void LibrarianTrackDataFactory::setLibrarianController(zul::weakptr<LibrarianController> controller)
{
    {
        std::unique_lock<std::shared_mutex> lock(m_cacheLock);
        m_controller = controller;
    }
    if (zul::refptr<LibrarianController> live = controller.lock())
        connect(live.get(), &LibrarianController::isDeviceChangingChanged, this,
                &LibrarianTrackDataFactory::onDeviceChanging, Qt::DirectConnection);
}

void LibrarianTrackDataFactory::onDeviceChanging()
{
    const std::shared_ptr<librarian::Librarian> library = m_librarian.lock();
    if (!library)
        return;
    const std::shared_ptr<librarian::Database> streaming =
        library->getSingleDatabase(librarian::StreamingDatabase);
    if (!streaming)
        return;
    std::unique_lock<std::shared_mutex> lock(m_cacheLock);
    std::vector<QString> streamedPaths;
    for (const auto& entry : m_cache) {
        zul::refptr<ITrackData> trackData = entry.second.lock();
        if (trackData && dynamic_cast<LibrarianTrackData*>(trackData.get()) &&
            streaming->getTrackByPath(trackData->path().toUtf8().toStdString()))
            streamedPaths.push_back(trackData->path());
    }
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        zul::refptr<ITrackData> trackData = it->second.lock();
        bool drop = false;
        for (const QString& streamed : streamedPaths)
            drop = drop || (trackData && trackData->path() == streamed);
        if (drop)
            it = m_cache.erase(it);
        else
            ++it;
    }
}

void LibrarianTrackDataFactory::onCreateTrackDataDeferred(LibrarianTrackDataConstructionInfo info,
                                                          TrackDataPromise promise)
{
    if (!promise)
        throw std::future_error(std::future_errc::no_state);
    zul::refptr<LibrarianTrackData> owned(new LibrarianTrackData(info));
    owned->startBackgroundWork();
    zul::refptr<ITrackData> handed(owned);
    // The value carries one reference for the receiver, which adopts it (zul::adoptRef); a
    // refused promise leaves it here, so that the object goes the way every track data goes.
    promise->set_value(handed.get());
    handed.detach();
}
