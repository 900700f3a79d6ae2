#include "library/analysis/AnalysisQueue.h"

#include "library/LibraryTaskStarters.h"
#include "library/trackdata/AsynchronousLibrarianRunner.h"
#include "librarian/Librarian.h"
#include "librarian/PerformanceData.h"
#include "librarian/Track.h"
#include "tables/LoggingCategories.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QThread>
#include <QtConcurrent>

#include <algorithm>

namespace {

void registerQueueMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<AnalysisQueue::Action>("AnalysisQueue::Action");
        qRegisterMetaType<LibrarianTrackPointer>("LibrarianTrackPointer");
        qRegisterMetaType<QVector<int64_t>>("QVector<int64_t>");
        qRegisterMetaType<int64_t>("int64_t");
        return true;
    }();
    (void)registered;
}

// One availability check at a time in the whole process.
std::mutex& availabilityLock()
{
    static std::mutex lock;
    return lock;
}

// Whether the track's file is there (a file of another unit counts as there); the stored flag
// follows the answer.
LibrarianTrackPointer checkAvailability(LibrarianTrackPointer track)
{
    std::lock_guard<std::mutex> guard(availabilityLock());
    const QString path = QString::fromStdString(track->absolutePath());
    const bool present = path.startsWith(QLatin1String("/net:/")) || QFileInfo(path).isFile();
    if (track->fileFound.getValue() != present) {
        track->fileFound.setValue(present);
        AsynchronousLibrarianRunner::updateTrack(track);
    }
    return track;
}

// A track data reference taken on the queue's thread, dropped on the track data's own thread.
struct HeldTrackData
{
    zul::refptr<ITrackData> ref;
    ~HeldTrackData() { ITrackData::releaseOnOwnThread(std::move(ref)); }
};

// Drops the track data of the list that match, each on its own thread.
template <class Predicate>
void releaseMatching(QList<zul::refptr<ITrackData>>& list, Predicate matches)
{
    for (int i = list.size() - 1; i >= 0; --i) {
        if (matches(list.at(i)))
            ITrackData::releaseOnOwnThread(list.takeAt(i));
    }
}

} // namespace

AnalysisQueue::AnalysisQueue(zul::refptr<ITrackDataFactory> factory,
                             std::shared_ptr<librarian::Librarian> librarian)
    : m_factory(std::move(factory)), m_librarian(std::move(librarian))
{
    registerQueueMetaTypes();
    connect(this, &AnalysisQueue::addTracks, this, &AnalysisQueue::onAddTracks);
    connect(this, &AnalysisQueue::removeTracks, this, &AnalysisQueue::onRemoveTracks);
    connect(this, &AnalysisQueue::removeUnavailableTracks, this,
            &AnalysisQueue::onRemoveUnavailableTracks);
    connect(this, &AnalysisQueue::stopAnalysis, this, &AnalysisQueue::onStopAnalysis);
    connect(this, &AnalysisQueue::setAnalysisMinTempo, this, &AnalysisQueue::onSetAnalysisMinTempo);
    connect(this, &AnalysisQueue::setAnalysisMaxTempo, this, &AnalysisQueue::onSetAnalysisMaxTempo);
    connect(this, &AnalysisQueue::setAnalysisKeyDetectionIsActivated, this,
            &AnalysisQueue::onSetAnalysisKeyDetectionIsActivated);
    connect(this, &AnalysisQueue::setAnalysisImportKeysFromSongs, this,
            &AnalysisQueue::onSetAnalysisImportKeysFromSongs);
    connect(this, &AnalysisQueue::tracksToAnalyzeChanged, this,
            &AnalysisQueue::onTrackToAnalyzeChanged);
}

AnalysisQueue::~AnalysisQueue()
{
    emit stopAnalysis();
    releaseMatching(m_stopping, [](const zul::refptr<ITrackData>&) { return true; });
}

int AnalysisQueue::analysedCount() const
{
    std::lock_guard<std::mutex> lock(m_progressLock);
    return m_analysedCount;
}

int AnalysisQueue::batchTotal() const
{
    std::lock_guard<std::mutex> lock(m_waitingLock);
    return m_batchTotal;
}

int AnalysisQueue::waitingCount() const
{
    std::lock_guard<std::mutex> lock(m_waitingLock);
    return m_waiting.size();
}

int AnalysisQueue::inProgressCount() const
{
    std::lock_guard<std::mutex> lock(m_progressLock);
    return m_progress.size();
}

int AnalysisQueue::largestInProgressCount() const
{
    std::lock_guard<std::mutex> lock(m_progressLock);
    return m_largestInProgress;
}

int AnalysisQueue::queuedCount() const
{
    std::scoped_lock locks(m_waitingLock, m_progressLock);
    return int(m_waiting.size() + m_progress.size());
}

int AnalysisQueue::updateTotal()
{
    // One snapshot of the three: a track leaving the progress list is counted as analysed in
    // the same step, so it is never counted twice or not at all. Both locks at once (the queue's
    // own thread takes them in either order).
    std::scoped_lock locks(m_waitingLock, m_progressLock);
    m_batchTotal = int(m_progress.size()) + m_waiting.size() + m_analysedCount;
    return m_batchTotal;
}

void AnalysisQueue::noteInProgressSize()
{
    m_largestInProgress = std::max(m_largestInProgress, int(m_progress.size()));
}

QVector<int64_t> AnalysisQueue::resolveUniversalIds(const QVector<int64_t>& ids) const
{
    QVector<int64_t> resolved = ids;
    if (!m_librarian)
        return resolved;
    for (int64_t& id : resolved) {
        if (id == -1)
            continue;
        const LibrarianTrackPointer track = m_librarian->getTrackByUniversalId(id);
        if (track && track->isExternalTrack.getValue()) {
            if (const LibrarianTrackPointer target = track->getExternalTrack(*m_librarian))
                id = target->getUniversalId();
        }
    }
    return resolved;
}

int AnalysisQueue::progressIndexOf(int64_t universalId) const
{
    for (int i = 0; i < m_progress.size(); ++i) {
        if (m_progress.at(i).universalId == universalId)
            return i;
    }
    return -1;
}

void AnalysisQueue::removeProgressEntry(int64_t universalId, bool analysed)
{
    if (analysed)
        ++m_analysedCount;
    const int index = progressIndexOf(universalId);
    if (index < 0) {
        qCWarning(lcBrellixAnalysis)
            << "Track was not found in analysis progress queue. Universal track id:" << universalId;
        return;
    }
    m_progress.removeAt(index);
}

void AnalysisQueue::onAddTracks(QVector<int64_t> universalIds, AnalysisQueue::Action action)
{
    const QVector<int64_t> ids = resolveUniversalIds(universalIds);
    if (ids.isEmpty())
        return;
    bool added = false;
    {
        std::lock_guard<std::mutex> waiting(m_waitingLock);
        std::lock_guard<std::mutex> progress(m_progressLock);
        for (int64_t id : ids) {
            if (id == -1 || progressIndexOf(id) >= 0)
                continue;
            const bool queued =
                std::any_of(m_waiting.begin(), m_waiting.end(),
                            [id](const WaitingEntry& e) { return e.universalId == id; });
            if (queued)
                continue;
            m_waiting.append(WaitingEntry{id, action});
            added = true;
        }
    }
    if (added)
        emit tracksToAnalyzeChanged();
}

void AnalysisQueue::onTrackToAnalyzeChanged()
{
    bool newBatch = false;
    {
        std::lock_guard<std::mutex> waiting(m_waitingLock);
        std::lock_guard<std::mutex> progress(m_progressLock);
        if (m_progress.isEmpty() && !m_waiting.isEmpty()) {
            m_analysedCount = 0;
            m_batchTotal = m_waiting.size();
            newBatch = true;
        }
    }
    processNextTrack();
    if (!newBatch)
        updateTotal();
}

void AnalysisQueue::processNextTrack()
{
    std::unique_lock<std::mutex> progress(m_progressLock);
    if (m_progress.size() >= MaximumInProgress || !m_librarian)
        return;
    // Entries that cannot start (no track any more, not a file track) are dropped and the next
    // one is tried, so that a pulled drive never stalls the queue.
    LibrarianTrackPointer track;
    WaitingEntry entry;
    while (!track) {
        {
            std::lock_guard<std::mutex> waiting(m_waitingLock);
            if (m_waiting.isEmpty())
                return;
            entry = m_waiting.takeFirst();
        }
        if (entry.universalId == -1)
            continue;
        track = m_librarian->getTrackByUniversalId(entry.universalId);
        if (!track) {
            qCWarning(lcBrellixAnalysis)
                << "Failed to get track from librarian by universal id" << entry.universalId;
            continue;
        }
        if (track->trackType.getValue() != 1) {
            track = nullptr;
            continue;
        }
    }
    if (track->isExternalTrack.getValue()) {
        if (LibrarianTrackPointer target = track->getExternalTrack(*m_librarian))
            track = target;
    }
    ProgressEntry started;
    started.action = entry.action;
    started.path = QString::fromStdString(track->absolutePath());
    started.universalId = track->getUniversalId();
    m_progress.append(started);
    noteInProgressSize();
    // The watcher belongs to the queue: a result that arrives after the queue is gone is dropped.
    auto* watcher = new QFutureWatcher<LibrarianTrackPointer>(this);
    connect(watcher, &QFutureWatcher<LibrarianTrackPointer>::finished, this, [this, watcher] {
        const LibrarianTrackPointer checked = watcher->result();
        watcher->deleteLater();
        onTrackAvailabilityChecked(checked);
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), checkAvailability, track));
}

void AnalysisQueue::markAnalysisQueueEntryUpdated(int64_t universalId)
{
    const int index = progressIndexOf(universalId);
    if (index >= 0)
        m_progress[index].updated = true;
}

void AnalysisQueue::onTrackAvailabilityChecked(LibrarianTrackPointer track)
{
    if (!track)
        return;
    const int64_t id = track->getUniversalId();
    std::unique_lock<std::mutex> lock(m_progressLock);
    const int index = progressIndexOf(id);
    const auto drop = [&] {
        removeProgressEntry(id);
        lock.unlock();
        processNextTrack();
    };
    if (!track->fileFound.getValue() || index < 0) {
        drop();
        return;
    }
    const int32_t action = m_progress.at(index).action;
    if (action != AnalyzeIfNeeded && action != Reanalyze) {
        qCWarning(lcBrellixAnalysis) << "Unknown Action field:" << action;
        drop();
        return;
    }
    const HeldTrackData held{
        m_factory ? m_factory->createTrackData(QString::fromStdString(track->absolutePath()))
                  : nullptr};
    const zul::refptr<ITrackData>& trackData = held.ref;
    if (!trackData) {
        drop();
        return;
    }
    if (action == AnalyzeIfNeeded) {
        const auto performance =
            m_librarian ? m_librarian->getPerformanceDataByUniversalId(id) : nullptr;
        if (track->analyzed.getValue() && performance && performance->isAnalyzed.getValue()) {
            removeProgressEntry(id, true);
            lock.unlock();
            finishTrack(trackData->universalId(), trackData->path(), false);
            return;
        }
    } else {
        if (trackData->isLoadedOnDeck()) {
            drop();
            return;
        }
        const auto removeStored = LibraryTaskStarters::installed().savePerformanceAndMetaData;
        if (removeStored) {
            // What the track holds goes, and the library's copy through the program's task;
            // detection starts when that is done (onAnalysisDataRemoved).
            setUpDetection(trackData, id);
            lock.unlock();
            resetAnalysisOf(trackData);
            // The watcher belongs to the queue: an answer after the queue is gone is dropped.
            auto* watcher = new QFutureWatcher<LibrarianTrackPointer>(this);
            connect(watcher, &QFutureWatcher<LibrarianTrackPointer>::finished, this,
                    [this, watcher, id] {
                        const LibrarianTrackPointer removed =
                            watcher->future().resultCount() > 0 ? watcher->result() : nullptr;
                        watcher->deleteLater();
                        if (removed) {
                            onAnalysisDataRemoved(removed);
                            return;
                        }
                        // The stored analysis could not be removed: the track leaves the queue
                        // instead of waiting there for ever.
                        qCWarning(lcBrellixAnalysis)
                            << "Failed to remove the analysis data of track" << id;
                        {
                            std::lock_guard<std::mutex> progress(m_progressLock);
                            removeProgressEntry(id);
                        }
                        checkFinished();
                        processNextTrack();
                    });
            watcher->setFuture(removeStored(m_librarian, track));
            return;
        }
        // Without the program's task the new results replace the stored ones when they arrive.
        resetAnalysisOf(trackData);
    }
    markAnalysisQueueEntryUpdated(id);
    setUpDetection(trackData, id);
    const int started = progressIndexOf(trackData->universalId());
    if (started >= 0)
        m_progress[started].started = true;
    startDetection(trackData, lock);
}

void AnalysisQueue::onAnalysisDataRemoved(LibrarianTrackPointer track)
{
    if (!track)
        return;
    if (track->isExternalTrack.getValue()) {
        track = m_librarian ? track->getExternalTrack(*m_librarian) : nullptr;
        if (!track)
            return;
    }
    std::unique_lock<std::mutex> lock(m_progressLock);
    const int index = progressIndexOf(track->getUniversalId());
    if (index < 0)
        return;
    ProgressEntry& entry = m_progress[index];
    entry.started = true;
    if (!entry.mapper) {
        qCCritical(lcBrellixAnalysis)
            << "Failed to get trackdata signal mapper by universal id, track path: "
            << QString::fromStdString(track->absolutePath());
        return;
    }
    const zul::refptr<ITrackData> trackData = entry.mapper->trackData();
    startDetection(trackData, lock);
}

void AnalysisQueue::resetAnalysisOf(const zul::refptr<ITrackData>& trackData)
{
    QMetaObject::invokeMethod(
        trackData.get(), [trackData] { trackData->resetAnalysis(); },
        trackData->thread() == QThread::currentThread() ? Qt::DirectConnection
                                                        : Qt::BlockingQueuedConnection);
}

void AnalysisQueue::setUpDetection(const zul::refptr<ITrackData>& trackData, int64_t entryId)
{
    const int64_t trackId = trackData->universalId();
    if (trackId != entryId) {
        for (ProgressEntry& e : m_progress) {
            if (e.universalId == entryId)
                e.universalId = trackId;
        }
    }
    zul::refptr<ITrackDataSignalMapper> mapper = zul::make_ref<ITrackDataSignalMapper>(trackData);
    ITrackData* source = trackData.get();
    ITrackDataSignalMapper* relay = mapper.get();
    connect(source, &ITrackData::detectionStarted, relay,
            &ITrackDataSignalMapper::onDetectionStarted);
    connect(source, &ITrackData::detectionFinished, relay,
            &ITrackDataSignalMapper::onDetectionFinished);
    connect(source, &ITrackData::detectionStopped, relay,
            &ITrackDataSignalMapper::onDetectionStopped);
    connect(source, &ITrackData::detectionProgress, relay,
            &ITrackDataSignalMapper::onDetectionProgress);
    connect(source, &ITrackData::detectionError, relay, &ITrackDataSignalMapper::onDetectionError);
    connect(mapper.get(), &ITrackDataSignalMapper::detectionStarted, this,
            &AnalysisQueue::onDetectionStarted);
    connect(mapper.get(), &ITrackDataSignalMapper::detectionFinished, this,
            &AnalysisQueue::onDetectionFinished);
    connect(mapper.get(), &ITrackDataSignalMapper::detectionStopped, this,
            &AnalysisQueue::onDetectionStopped);
    connect(mapper.get(), &ITrackDataSignalMapper::detectionProgress, this,
            &AnalysisQueue::onDetectionProgress);
    connect(mapper.get(), &ITrackDataSignalMapper::detectionError, this,
            &AnalysisQueue::onDetectionError);
    const int index = progressIndexOf(trackId);
    if (index >= 0)
        m_progress[index].mapper = mapper;
}

void AnalysisQueue::startDetection(const zul::refptr<ITrackData>& trackData,
                                   std::unique_lock<std::mutex>& lock)
{
    AnalysisOptions options;
    options.minimumTempo = m_minimumTempo;
    options.maximumTempo = m_maximumTempo;
    options.keyDetection = m_keyDetection ? 1 : 0;
    options.keepExistingKey = m_importKeys ? 1 : 0;
    options.force = m_force ? 1 : 0;
    if (m_importKeys && trackData->trackKey() != -1)
        options.keyDetection = 0;
    const bool started = trackData->startDetection(options);
    if (!started && !trackData->isDetecting()) {
        // Nothing will report for this track: it ends here.
        removeProgressEntry(trackData->universalId(), true);
        lock.unlock();
        finishTrack(trackData->universalId(), trackData->path(), false);
        return;
    }
    const bool room = m_progress.size() < MaximumInProgress;
    lock.unlock();
    if (room)
        processNextTrack();
}

void AnalysisQueue::finishTrack(int64_t trackId, const QString& trackPath, bool stopped)
{
    if (stopped)
        emit trackAnalysisStopped(trackPath);
    else
        emit trackAnalysisFinished(trackPath);
    Q_UNUSED(trackId);
    checkFinished();
    processNextTrack();
}

void AnalysisQueue::finishProgressEntry(int64_t trackId, QObject* sender, bool analysed)
{
    std::lock_guard<std::mutex> lock(m_progressLock);
    if (analysed)
        ++m_analysedCount;
    if (trackId != -1) {
        const int index = progressIndexOf(trackId);
        if (index >= 0)
            m_progress.removeAt(index);
        releaseMatching(m_stopping, [trackId](const zul::refptr<ITrackData>& t) {
            return t->universalId() == trackId;
        });
        return;
    }
    for (int i = 0; i < m_progress.size(); ++i) {
        if (sender && m_progress.at(i).mapper.get() == sender) {
            m_progress.removeAt(i);
            return;
        }
    }
}

void AnalysisQueue::onDetectionStarted(QString trackPath)
{
    emit trackAnalysisStarted(trackPath);
}

void AnalysisQueue::onDetectionFinished(int64_t trackId, QString trackPath, double bpm)
{
    Q_UNUSED(bpm);
    finishProgressEntry(trackId, sender(), true);
    finishTrack(trackId, trackPath, false);
}

void AnalysisQueue::onDetectionStopped(int64_t trackId, QString trackPath)
{
    finishProgressEntry(trackId, sender(), false);
    finishTrack(trackId, trackPath, true);
}

void AnalysisQueue::onDetectionError(int64_t trackId, QString trackPath)
{
    finishProgressEntry(trackId, sender(), true);
    finishTrack(trackId, trackPath, false);
}

void AnalysisQueue::onDetectionProgress(int64_t trackId, QString trackPath, double progress)
{
    double sum = 0.0;
    int inProgress = 0;
    {
        std::lock_guard<std::mutex> lock(m_progressLock);
        const int index = progressIndexOf(trackId);
        if (index >= 0)
            m_progress[index].progress = progress;
        for (const ProgressEntry& e : m_progress)
            sum += e.progress;
        inProgress = m_progress.size();
    }
    const int waiting = waitingCount();
    const int total = updateTotal();
    emit trackAnalysisProgress(trackPath, progress);
    if (total > 0)
        emit analysisProgress((total - inProgress - waiting + sum) / total);
}

void AnalysisQueue::onMetadataRead(LibrarianTrackPointer track)
{
    if (track) {
        const int64_t id = track->getUniversalId();
        bool known = false;
        {
            std::lock_guard<std::mutex> lock(m_progressLock);
            known = progressIndexOf(id) >= 0;
        }
        if (known) {
            const QString path = QString::fromStdString(track->absolutePath());
            onDetectionProgress(id, path, 1.0);
            onDetectionFinished(id, path, 0.0);
            return;
        }
    }
    processNextTrack();
}

void AnalysisQueue::checkFinished()
{
    // Waits for both locks: a batch that ends while another thread reads a count still reports
    // its end.
    bool finished = false;
    {
        std::lock_guard<std::mutex> waiting(m_waitingLock);
        std::lock_guard<std::mutex> progress(m_progressLock);
        finished = m_waiting.isEmpty() && m_progress.isEmpty();
    }
    if (finished)
        emit analysisFinished();
}

void AnalysisQueue::onRemoveTracks(QVector<int64_t> universalIds)
{
    const QVector<int64_t> ids = resolveUniversalIds(universalIds);
    if (ids.isEmpty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_waitingLock);
        m_waiting.erase(
            std::remove_if(m_waiting.begin(), m_waiting.end(),
                           [&ids](const WaitingEntry& e) { return ids.contains(e.universalId); }),
            m_waiting.end());
    }
    {
        std::lock_guard<std::mutex> lock(m_progressLock);
        if (!m_progress.isEmpty()) {
            for (int64_t id : ids)
                removeProgressEntry(id);
        }
    }
    emit tracksToAnalyzeChanged();
}

void AnalysisQueue::onRemoveUnavailableTracks()
{
    const auto unavailable = [this](int64_t id) {
        return !m_librarian || !m_librarian->isTrackAvailable(id);
    };
    int removed = 0;
    {
        std::lock_guard<std::mutex> lock(m_waitingLock);
        const int before = m_waiting.size();
        m_waiting.erase(
            std::remove_if(m_waiting.begin(), m_waiting.end(),
                           [&](const WaitingEntry& e) { return unavailable(e.universalId); }),
            m_waiting.end());
        removed = before - m_waiting.size();
    }
    QList<zul::refptr<ITrackData>> kept;
    bool freed = false;
    {
        std::lock_guard<std::mutex> lock(m_progressLock);
        for (int i = m_progress.size() - 1; i >= 0; --i) {
            if (!unavailable(m_progress.at(i).universalId))
                continue;
            if (m_progress.at(i).mapper)
                kept.append(m_progress.at(i).mapper->trackData());
            m_progress.removeAt(i);
            freed = true;
        }
    }
    for (const zul::refptr<ITrackData>& trackData : kept) {
        if (trackData && !trackData->isLoadedOnDeck())
            trackData->stopDetection();
    }
    releaseMatching(kept, [](const zul::refptr<ITrackData>&) { return true; });
    updateTotal();
    checkFinished();
    if (removed > 0)
        emit tracksToAnalyzeChanged();
    else if (freed)
        processNextTrack(); // the waiting tracks take the places of those dropped
}

void AnalysisQueue::onStopAnalysis()
{
    {
        std::lock_guard<std::mutex> waiting(m_waitingLock);
        std::lock_guard<std::mutex> progress(m_progressLock);
        m_analysedCount = 0;
        m_batchTotal = 0;
        m_waiting.clear();
    }
    QList<ProgressEntry> taken;
    {
        std::lock_guard<std::mutex> lock(m_progressLock);
        taken.swap(m_progress);
    }
    for (const ProgressEntry& e : taken) {
        if (!e.started || !e.mapper)
            continue;
        const HeldTrackData held{e.mapper->trackData()};
        const zul::refptr<ITrackData>& trackData = held.ref;
        if (!trackData || trackData->isLoadedOnDeck())
            continue;
        trackData->stopDetection();
        std::lock_guard<std::mutex> lock(m_progressLock);
        m_stopping.append(trackData);
    }
}

void AnalysisQueue::onSetAnalysisMinTempo(int minTempo)
{
    m_minimumTempo = minTempo;
}

void AnalysisQueue::onSetAnalysisMaxTempo(int maxTempo)
{
    m_maximumTempo = maxTempo;
}

void AnalysisQueue::onSetAnalysisKeyDetectionIsActivated(bool isActivated)
{
    m_keyDetection = isActivated;
}

void AnalysisQueue::onSetAnalysisImportKeysFromSongs(bool importKeys)
{
    m_importKeys = importKeys;
}
