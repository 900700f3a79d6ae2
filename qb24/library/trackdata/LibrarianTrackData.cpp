#include "library/trackdata/LibrarianTrackData.h"

// AnalysisJob.h needs QLocalSocket complete for its inline socket setter.
#include <QLocalSocket>

#include "didiro/analysis/AnalysisJob.h"
#include "library/LibraryTaskStarters.h"
#include "library/trackdata/AsynchronousLibrarianRunner.h"
#include "library/trackdata/LibrarianTrackDataTrackChangeObserver.h"
#include "library/trackdata/MetadataReadingJob.h"
#include "library/trackdata/SavePerformanceDataJob.h"
#include "library/trackdata/TrackRenderingJob.h"
#include "didiro/readers/zulAudioFormatReader.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/CueData.h"
#include "didiro/trackdata/LoopData.h"
#include "didiro/trackdata/PerformanceDataBlob.h"
#include "didiro/trackdata/TrackDataChunk.h"
#include "didiro/trackdata/WaveformData.h"
#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Information.h"
#include "librarian/KeyNames.h"
#include "librarian/Librarian.h"
#include "librarian/Track.h"
#include "statemap/base/Notifier.h"
#include "tables/LoggingCategories.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

#include <sys/vfs.h>

#include <cmath>
#include <exception>
#include <thread>

const QString LibrarianTrackData::noLumarayId =
    QStringLiteral("{00000000-0000-0000-0000-000000000000}");

namespace {

// The library's performance file of a database pair and the size at which a FAT drive (and a
// share that reports FAT's file-size limit) is full.
constexpr qint64 fullPerformanceFileBytes = 4000000000LL;
constexpr long vfatMagic = 0x4d44; // MSDOS_SUPER_MAGIC

librarian::Blob toBlob(const QByteArray& bytes)
{
    return librarian::Blob(bytes.constBegin(), bytes.constEnd());
}

QByteArray fromBlob(const librarian::Blob& blob)
{
    return QByteArray(reinterpret_cast<const char*>(blob.data()), int(blob.size()));
}

// The column's stored bytes uncompressed; ok is false for a corrupt value (logged).
QByteArray uncompressedColumn(const librarian::ValueNullable<librarian::Blob>& column,
                              bool* ok = nullptr)
{
    return PerformanceDataBlob::uncompress(fromBlob(column.getValue()), ok);
}

// Stores bytes unless the column holds exactly them already.
void assignBlob(librarian::ValueNullable<librarian::Blob>& column, const QByteArray& bytes)
{
    column.setValue(toBlob(bytes));
}

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

void registerTrackDataMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<int64_t>("int64_t");
        qRegisterMetaType<librarian::LibrarianPerformanceDataPointer>(
            "LibrarianPerformanceDataPointer");
        qRegisterMetaType<librarian::LibrarianPerformanceDataPointer>(
            "librarian::LibrarianPerformanceDataPointer");
        return true;
    }();
    (void)registered;
}

// Tonic pitch class (C = 0) of each stored key index.
constexpr int keyPitchClasses[24] = {0, 9, 7, 4,  2, 11, 9, 6, 4,  1, 11, 8,
                                     6, 3, 1, 10, 8, 5,  3, 0, 10, 7, 5,  2};

// Two tempos are the same within a relative 1e-12.
bool sameTempo(double a, double b)
{
    return std::min(std::fabs(a), std::fabs(b)) >= std::fabs(a - b) * 1e12;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and destruction

LibrarianTrackData::LibrarianTrackData(const LibrarianTrackDataConstructionInfo& info)
    : ITrackData(info.path, info.fileFactory), m_librarian(info.librarian), m_track(info.track),
      m_analysisManager(info.analysisManager), m_beatGrid(BeatGrid::createDefault()),
      m_overviewWaveform(zul::make_ref<WaveformData<TriBandRms>>()),
      m_highResolutionWaveform(zul::make_ref<WaveformData<WaveformBlockRms>>()),
      m_cueData(zul::make_ref<CueData>()), m_loopData(zul::make_ref<LoopData>()),
      m_tempoMinimum(info.tempoMinimum), m_tempoMaximum(info.tempoMaximum),
      m_controller(info.controller), m_platformKind(info.platformKind),
      m_changeObserver(std::make_shared<LibrarianTrackDataTrackChangeObserver>())
{
    registerTrackDataMetaTypes();
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QThread* main = application->thread();
        moveToThread(main);
        m_cueData->moveToThread(main);
        m_loopData->moveToThread(main);
        m_changeObserver->moveToThread(main);
    }

    if (m_track && m_librarian) {
        if (m_track->isExternalTrack.getValue()) {
            if (std::shared_ptr<librarian::Track> target = m_track->getExternalTrack(*m_librarian))
                m_track = target;
        }
        m_performanceData =
            librarian::getOrCreatePerformanceDataByUniversalId(*m_librarian, universalId());
        m_saveAfterLoad = loadTrackInformationFromPerformanceData(m_performanceData);
        if (m_analysisState == Done && isStaleAnalysis())
            resetStaleAnalysis();
    }

    if (m_librarian)
        m_changeObserver->subscribe(m_librarian->getNotifier());

    connect(m_changeObserver.get(), &LibrarianTrackDataTrackChangeObserver::trackChanged, this,
            &LibrarianTrackData::onTrackChanged);
    connect(m_changeObserver.get(),
            &LibrarianTrackDataTrackChangeObserver::performanceDataChangedRemotely, this,
            &LibrarianTrackData::onPerformanceDataChangedRemotely, Qt::QueuedConnection);
    connect(this, &ITrackData::detectionFinished, this, &LibrarianTrackData::onDetectionFinished);
    connect(this, &ITrackData::detectionStopped, this, &LibrarianTrackData::onDetectionStopped);
    connect(this, &ITrackData::detectionError, this, &LibrarianTrackData::onDetectionError);
    connect(m_cueData.get(), &CueData::changed, this, &LibrarianTrackData::onCueDataChanged);
    connect(m_cueData.get(), &CueData::nameChanged, this, &LibrarianTrackData::onCueDataChanged);
    connect(m_cueData.get(), &CueData::colorChanged, this, &LibrarianTrackData::onCueDataChanged);
    connect(m_cueData.get(), &CueData::mainCueChanged, this,
            &LibrarianTrackData::onMainCueDataChanged);
    connect(m_loopData.get(), &LoopData::changed, this, &LibrarianTrackData::onLoopDataChanged);
    connect(m_loopData.get(), &LoopData::nameChanged, this, &LibrarianTrackData::onLoopDataChanged);
    connect(m_loopData.get(), &LoopData::colorChanged, this,
            &LibrarianTrackData::onLoopDataChanged);
}

void LibrarianTrackData::startBackgroundWork()
{
    if (m_saveAfterLoad) {
        m_saveAfterLoad = false;
        updatePerformanceData(true);
    }
    triggerMetadataReadingJob();
}

LibrarianTrackData::~LibrarianTrackData()
{
    if (m_loopData)
        disconnect(m_loopData.get(), nullptr, nullptr, nullptr);
    if (m_cueData)
        disconnect(m_cueData.get(), nullptr, nullptr, nullptr);
    disconnect(this, nullptr, nullptr, nullptr);
    if (m_changeObserver)
        m_changeObserver->unsubscribeFromAll();

    QCoreApplication* application = QCoreApplication::instance();
    if (application && application->thread() != QThread::currentThread())
        qCWarning(lcBrellixDidiro) << "LibrarianTrackData deleted from non-main thread!";

    stopDetection();
    stopRendering();

    bool waited = false;
    for (int round = 0; round < 100; ++round) {
        {
            QMutexLocker lock(&m_pendingLock);
            if (m_pendingOperations <= 0) {
                m_destroying = true;
                waited = true;
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!waited) {
        QMutexLocker lock(&m_pendingLock);
        m_destroying = true;
        qCWarning(lcBrellixDidiro) << "virtual LibrarianTrackData::~LibrarianTrackData()"
                                   << "still awaiting response(s) from AsynchronousLibrarianRunner";
    }
}

bool LibrarianTrackData::beginPending(int count)
{
    QMutexLocker lock(&m_pendingLock);
    if (m_destroying)
        return false;
    m_pendingOperations += count;
    return true;
}

void LibrarianTrackData::endPending()
{
    QMutexLocker lock(&m_pendingLock);
    --m_pendingOperations;
}

int LibrarianTrackData::pendingOperations() const
{
    QMutexLocker lock(&m_pendingLock);
    return m_pendingOperations;
}

void LibrarianTrackData::deferred(int delayMs, void (LibrarianTrackData::*fn)())
{
    // The call holds a reference, so the object outlives the timer.
    zul::refptr<LibrarianTrackData> self(this);
    QTimer::singleShot(delayMs, this, [self, fn] { (self.get()->*fn)(); });
}

// ---------------------------------------------------------------------------------------------
// Library row values

std::shared_ptr<librarian::Track> LibrarianTrackData::track() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    return m_track;
}

librarian::LibrarianPerformanceDataPointer LibrarianTrackData::performanceData() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    return m_performanceData;
}

std::shared_ptr<librarian::Database> LibrarianTrackData::trackDatabase() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    return m_track ? m_track->getDatabase() : nullptr;
}

int64_t LibrarianTrackData::universalId() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    return m_track ? m_track->getUniversalId() : -1;
}

QString LibrarianTrackData::path() const
{
    return filePath();
}

QString LibrarianTrackData::metaDataText17() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    return m_track ? fromUtf8(m_track->furtherText17.getValue()) : QString();
}

QString LibrarianTrackData::uri() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    return m_track ? fromUtf8(m_track->uri.getValue()) : QString();
}

bool LibrarianTrackData::hasAlbumArt() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    return m_track && !m_track->getAlbumArtImage().empty();
}

QByteArray LibrarianTrackData::albumArt() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    if (!m_track || m_track->getAlbumArtImage().empty())
        return QByteArray();
    const std::vector<unsigned char>& image = m_track->getAlbumArtImage();
    return QByteArray(reinterpret_cast<const char*>(image.data()), int(image.size()));
}

QString LibrarianTrackData::title() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    return m_track ? fromUtf8(m_track->title.getValue()) : QString();
}

QString LibrarianTrackData::artist() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    return m_track ? fromUtf8(m_track->artist.getValue()) : QString();
}

QString LibrarianTrackData::genre() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    return m_track ? fromUtf8(m_track->genre.getValue()) : QString();
}

QString LibrarianTrackData::lumarayId() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    return m_lumarayId.isEmpty() ? noLumarayId : m_lumarayId;
}

void LibrarianTrackData::setLumarayId(const QString& id)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
        if (id == m_lumarayId)
            return;
        m_lumarayId = id;
    }
    emit trackChanged();
}

QString LibrarianTrackData::keyText() const
{
    if (!m_librarian)
        return QString();
    const std::function<int()> notation = m_librarian->getKeyNotationFunction();
    const int block = notation ? notation() : 0;
    const int key = trackKey();
    if (block < 0 || block >= librarian::kKeyNameBlockCount || key < 0 || key > 23)
        return QString();
    return librarian::keyName(block, key);
}

int LibrarianTrackData::trackKey() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    return m_track ? m_track->key.getValue() : -1;
}

double LibrarianTrackData::bpm() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    if (!m_track || m_track->bpm.isNull())
        return -1.0;
    return double(m_track->bpm.getValue());
}

int LibrarianTrackData::rating() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    return m_track ? m_track->rating.getValue() : 0;
}

int LibrarianTrackData::userValue() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    return m_track ? int(m_track->lastPlayed.getValue()) : m_userValue;
}

uint64_t LibrarianTrackData::trackLength() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    if (!m_track || m_track->getUniversalId() == -1 || !m_track->getDatabase())
        return 0;
    return uint64_t(std::max(1, m_track->length.getValue()));
}

int64_t LibrarianTrackData::fileBytes() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    if (!m_track || m_track->fileBytes.isNull())
        return 0;
    return m_track->fileBytes.getValue();
}

bool LibrarianTrackData::isTrackDatabaseAvailable() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    return m_track && m_track->getUniversalId() != -1 && m_track->getDatabase() != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Metadata edits

void LibrarianTrackData::updateMetaData(int role, int field, const QVariant& value)
{
    const zul::refptr<LibrarianController> controller = m_controller.lock();
    std::shared_ptr<librarian::Track> track = this->track();
    if (!track)
        return;
    if (controller) {
        controller->updateMetaData(track->getUniversalId(), role, value);
        controller->updateMetaData(path(), field, value);
        return;
    }
    // Without a controller the row is written here, so that the edit is not lost.
    AsynchronousLibrarianRunner::updateTrack(track);
}

void LibrarianTrackData::setTitle(const QString& title)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
        if (!m_track)
            return;
        m_track->title.setValue(title.toStdString());
    }
    updateMetaData(LibrarianController::SongRole, LibrarianController::TitleField, title);
}

void LibrarianTrackData::setArtist(const QString& artist)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
        if (!m_track)
            return;
        m_track->artist.setValue(artist.toStdString());
    }
    updateMetaData(LibrarianController::ArtistRole, LibrarianController::ArtistField, artist);
}

void LibrarianTrackData::setGenre(const QString& genre)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
        if (!m_track)
            return;
        m_track->genre.setValue(genre.toStdString());
    }
    updateMetaData(LibrarianController::GenreRole, LibrarianController::GenreField, genre);
}

void LibrarianTrackData::setTrackKey(int key)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
        if (!m_track)
            return;
        m_track->key.setValue(key);
    }
    const zul::refptr<LibrarianController> controller = m_controller.lock();
    std::shared_ptr<librarian::Track> track = this->track();
    if (!controller) {
        AsynchronousLibrarianRunner::updateTrack(track);
        return;
    }
    controller->updateMetaData(track->getUniversalId(), LibrarianController::KeyRole, key);
    controller->updateMetaData(path(), LibrarianController::KeyField, keyText());
}

void LibrarianTrackData::setRating(int rating)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
        if (!m_track)
            return;
        m_track->rating.setValue(rating);
    }
    updateMetaData(LibrarianController::RatingRole, LibrarianController::RatingField, rating);
}

void LibrarianTrackData::setUserValue(int value)
{
    std::shared_ptr<librarian::Track> copy;
    std::shared_ptr<librarian::Database> database;
    {
        std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
        if (!m_track || value == m_userValue)
            return;
        m_userValue = value;
        m_track->lastPlayed.setValue(value);
        m_track->played.setValue(true);
        copy = std::make_shared<librarian::Track>(*m_track);
        database = m_track->getDatabase();
    }
    // The played indicator comes from the database's Information row, read on the worker.
    AsynchronousLibrarianRunner::run(
        [copy, database] {
            if (database) {
                if (auto connection = database->getMetaDataConnection()) {
                    librarian::Information information;
                    if (information.load(*connection) == 0)
                        copy->playedIndicator.setValue(
                            information.currentPlayedIndiciator.getValue());
                }
            }
            const int rc = copy->update(true);
            if (rc != 0)
                qCWarning(lcBrellixDatabase)
                    << "Failed to record the play of"
                    << QString::fromStdString(copy->path.getValue()) << "error code" << rc;
        },
        {});
    // The play also goes into a history list, after the row (the program's tasks share the
    // runner's pool): on a player or console the current one of the track's drive, on a "ZULDJ"
    // unit the unit's, which the controller's presence allows to be made. The tasks log their
    // own failures.
    const LibraryTaskStarters starters = LibraryTaskStarters::installed();
    if (m_platformKind == 1 && starters.addHistoryEntry) {
        starters.addHistoryEntry(m_librarian, copy, value);
    } else if (m_platformKind == 2 && starters.addToHistoryList) {
        const zul::refptr<LibrarianController> controller = m_controller.lock();
        starters.addToHistoryList(m_librarian, copy, value,
                                  QPointer<QObject>(controller ? controller.get() : nullptr));
    }
}

// ---------------------------------------------------------------------------------------------
// Models

zul::refptr<WaveformData<TriBandRms>> LibrarianTrackData::overviewWaveformData() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    return m_overviewWaveform;
}

zul::refptr<WaveformData<WaveformBlockRms>> LibrarianTrackData::highResolutionWaveformData() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    return m_highResolutionWaveform;
}

zul::refptr<BeatGrid> LibrarianTrackData::beatGrid() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    return m_beatGrid;
}

void LibrarianTrackData::setBeatGrid(zul::refptr<BeatGrid> grid, bool silent)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
        m_beatGrid = std::move(grid);
    }
    emit beatDataChanged();
    if (silent)
        return;
    markPerformanceDataChanged(true);
    if (track())
        writePerformanceData(true);
}

std::pair<double, double> LibrarianTrackData::tempoLimits() const
{
    return {m_tempoMinimum, m_tempoMaximum};
}

zul::refptr<CueData> LibrarianTrackData::cueData() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    return m_cueData;
}

zul::refptr<LoopData> LibrarianTrackData::loopData() const
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    return m_loopData;
}

void LibrarianTrackData::setLoadedOnDeck(bool loaded)
{
    m_loadedOnDeck = loaded;
}

bool LibrarianTrackData::isLoadedOnDeck() const
{
    return m_loadedOnDeck;
}

float LibrarianTrackData::level() const
{
    return m_level;
}

int LibrarianTrackData::keyIndex() const
{
    return m_keyIndex;
}

double LibrarianTrackData::samplesPerBlock() const
{
    return highResolutionWaveformData()->samplesPerBlock;
}

bool LibrarianTrackData::isDetecting() const
{
    return m_analysisState == Running;
}

bool LibrarianTrackData::isAnalyzed() const
{
    return m_analysisState == Done;
}

bool LibrarianTrackData::isRendering() const
{
    return m_renderingState == Running;
}

bool LibrarianTrackData::isRendered() const
{
    return m_renderingState == Done;
}

int LibrarianTrackData::keyCode(int& kind) const
{
    const int key = m_keyIndex;
    kind = (key >= 0 && key % 2 == 0) ? 1 : 2;
    if (key < 0 || key > 23)
        return -1;
    return keyPitchClasses[key];
}

void LibrarianTrackData::resetKey()
{
    m_keyIndex = -1;
}

void LibrarianTrackData::resetAnalysis()
{
    if (m_analysisState != Done)
        return;
    m_analysisState = NotDone;
    resetKey();
    m_level = 0.3f;
    {
        std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
        m_beatGrid = BeatGrid::createDefault();
        m_overviewWaveform = zul::make_ref<WaveformData<TriBandRms>>();
        m_highResolutionWaveform = zul::make_ref<WaveformData<WaveformBlockRms>>();
    }
    emit waveformDataChanged();
}

// ---------------------------------------------------------------------------------------------
// Analysis chunks

void LibrarianTrackData::onNewBeatDataChunk(QByteArray beatDataChunk)
{
    if (zul::refptr<BeatGrid> grid = BeatGrid::fromByteArray(beatDataChunk)) {
        std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
        m_beatGrid = grid;
    }
    emit beatDataUpdated(beatDataChunk);
}

void LibrarianTrackData::onNewTrackDataChunk(QByteArray trackDataChunk)
{
    TrackDataChunk chunk;
    if (TrackDataChunk::fromByteArray(trackDataChunk, chunk)) {
        m_level = chunk.level;
        if (chunk.key != -1)
            m_keyIndex = chunk.key;
    }
    emit trackDataUpdated(trackDataChunk);
}

void LibrarianTrackData::onNewOverviewWaveChunk(QByteArray overviewDataChunk)
{
    overviewWaveformData()->mergeChunk(overviewDataChunk);
    emit overviewWaveUpdated(overviewDataChunk);
}

void LibrarianTrackData::onNewHighResolutionWaveChunk(QByteArray highResolutionDataChunk)
{
    highResolutionWaveformData()->mergeChunk(highResolutionDataChunk);
    emit highResolutionWaveUpdated(highResolutionDataChunk);
}

// ---------------------------------------------------------------------------------------------
// Loading from the performance data

bool LibrarianTrackData::loadTrackInformationFromPerformanceData(
    librarian::LibrarianPerformanceDataPointer performanceData)
{
    if (!performanceData)
        return false;
    if (!beginPending(5))
        return false;
    loadTrackInfoAfterPerformanceDataLoaded(performanceData);
    loadBeatDataAfterPerformanceDataLoaded(performanceData);
    loadWaveformDataAfterPerformanceDataLoaded(performanceData);
    loadQuickCuesAfterPerformanceDataLoaded(performanceData);
    loadLoopRegionsAfterPerformanceDataLoaded(performanceData);

    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    bool imported = false;
    for (librarian::Value<bool>* flag :
         {&performanceData->hasSeratoValues, &performanceData->hasRekordboxValues,
          &performanceData->hasTraktorValues}) {
        if (flag->getValue()) {
            flag->setValue(false);
            imported = true;
        }
    }
    return imported;
}

void LibrarianTrackData::loadTrackInfoAfterPerformanceDataLoaded(
    librarian::LibrarianPerformanceDataPointer performanceData)
{
    if (performanceData) {
        {
            std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
            m_performanceData = performanceData;
        }
        m_renderingState = performanceData->isRendered.getValue() ? Done : NotDone;
        if (performanceData->isAnalyzed.getValue()) {
            m_analysisState = Done;
            bool ok = true;
            const QByteArray bytes = uncompressedColumn(performanceData->trackData, &ok);
            if (ok && !performanceData->trackData.isNull())
                onNewTrackDataChunk(bytes);
        } else {
            m_analysisState = NotDone;
        }
    }
    endPending();
}

void LibrarianTrackData::loadBeatDataAfterPerformanceDataLoaded(
    librarian::LibrarianPerformanceDataPointer performanceData)
{
    if (performanceData) {
        {
            std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
            m_performanceData = performanceData;
        }
        if (!performanceData->beatData.isNull()) {
            bool ok = true;
            const QByteArray bytes = uncompressedColumn(performanceData->beatData, &ok);
            // A damaged grid leaves the default grid in place (the fault is logged).
            if (zul::refptr<BeatGrid> grid = ok ? BeatGrid::fromByteArray(bytes) : nullptr) {
                {
                    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
                    m_beatGrid = grid;
                }
                emit beatDataUpdated(bytes);
            }
        }
    }
    endPending();
}

void LibrarianTrackData::loadWaveformDataAfterPerformanceDataLoaded(
    librarian::LibrarianPerformanceDataPointer performanceData)
{
    if (performanceData) {
        {
            std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
            m_performanceData = performanceData;
        }
        if (performanceData->isAnalyzed.getValue()) {
            if (!performanceData->highResolutionWaveFormData.isNull()) {
                {
                    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
                    m_highResolutionWaveform = zul::make_ref<WaveformData<WaveformBlockRms>>();
                }
                onNewHighResolutionWaveChunk(
                    uncompressedColumn(performanceData->highResolutionWaveFormData));
            }
            if (!performanceData->overviewWaveFormData.isNull()) {
                {
                    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
                    m_overviewWaveform = zul::make_ref<WaveformData<TriBandRms>>();
                }
                onNewOverviewWaveChunk(uncompressedColumn(performanceData->overviewWaveFormData));
            }
        }
    }
    endPending();
}

int64_t LibrarianTrackData::sourceOffset(const librarian::PerformanceData& row) const
{
    if (!row.hasSeratoValues.getValue() && !row.hasRekordboxValues.getValue() &&
        !row.hasTraktorValues.getValue())
        return 0;
    std::shared_ptr<zulAudioFormatReader> reader;
    try {
        reader = audioReader();
    } catch (const std::exception&) {
        return 0;
    }
    if (!reader)
        return 0;
    if (row.hasSeratoValues.getValue())
        return reader->seratoSampleOffset();
    if (row.hasRekordboxValues.getValue())
        return reader->rekordboxSampleOffset();
    return reader->traktorSampleOffset();
}

void LibrarianTrackData::loadQuickCuesAfterPerformanceDataLoaded(
    librarian::LibrarianPerformanceDataPointer performanceData)
{
    if (performanceData && !performanceData->quickCues.isNull() &&
        !performanceData->quickCues.getValue().empty()) {
        const zul::refptr<CueData> cues = cueData();
        bool ok = true;
        const QByteArray bytes = uncompressedColumn(performanceData->quickCues, &ok);
        if (!ok || !cues->decodeFrom(bytes)) {
            // A damaged list starts empty (the fault is logged); the object stays the one the
            // decks and controls hold.
            const QSignalBlocker blocker(cues.get());
            cues->clearCues();
            cues->setMainCuePosition(-1.0, -1);
            cues->setDefaultMainCuePosition(-1.0);
            cues->setMainCueSetByUser(false);
        } else if (const int64_t offset = sourceOffset(*performanceData)) {
            const QSignalBlocker blocker(cues.get());
            for (uint32_t i = 0; i < CueData::cueCount; ++i) {
                const double position = cues->position(i);
                if (position != -1.0)
                    cues->setPosition(i, position + double(offset));
            }
        }
    }
    onUpdateTrackAsPerformanceDataChangedIfPackedFinished();
}

void LibrarianTrackData::loadLoopRegionsAfterPerformanceDataLoaded(
    librarian::LibrarianPerformanceDataPointer performanceData)
{
    if (performanceData) {
        {
            std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
            m_performanceData = performanceData;
        }
        m_loopsJustLoaded = true;
        if (!performanceData->loops.isNull() && !performanceData->loops.getValue().empty()) {
            const zul::refptr<LoopData> loops = loopData();
            if (!loops->decodeFrom(fromBlob(performanceData->loops.getValue()))) {
                const QSignalBlocker blocker(loops.get());
                loops->clearLoops();
                m_loopsJustLoaded = false;
            } else if (const int64_t offset = sourceOffset(*performanceData)) {
                const QSignalBlocker blocker(loops.get());
                for (uint32_t i = 0; i < loops->count(); ++i) {
                    if (!loops->isFilled(i))
                        continue;
                    loops->setLoopIn(i, loops->loopIn(i) + double(offset));
                    loops->setLoopOut(i, loops->loopOut(i) + double(offset));
                }
            }
        }
    }
    onUpdateTrackAsPerformanceDataChangedIfPackedFinished();
}

void LibrarianTrackData::reloadPerformanceDataFromDatabase()
{
    if (!m_librarian || !track())
        return;
    librarian::LibrarianPerformanceDataPointer row =
        librarian::getOrCreatePerformanceDataByUniversalId(*m_librarian, universalId());
    {
        std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
        m_performanceData = row;
    }
    if (loadTrackInformationFromPerformanceData(row))
        updatePerformanceData(true);
    emit cueData()->changedRemotely();
    emit loopData()->changedRemotely();
}

// ---------------------------------------------------------------------------------------------
// Stale analysis

bool LibrarianTrackData::isStaleAnalysis() const
{
    const zul::refptr<BeatGrid> grid = beatGrid();
    if (!grid || !grid->isValid())
        return true;
    if (!m_librarian)
        return false;
    const QString root =
        QString::fromStdString(m_librarian->getDeviceRootPath(path().toStdString()));
    const QString recordings =
        (root.endsWith('/') ? root : root + '/') + QStringLiteral("Sessions");
    if (root.isEmpty() || !path().startsWith(recordings))
        return false;
    const double length = grid->length();
    const uint64_t gridLength = (std::isfinite(length) && length >= 0.0) ? uint64_t(length) : 0;
    return uint64_t(std::max<int64_t>(0, lengthInSamples())) != gridLength;
}

void LibrarianTrackData::resetStaleAnalysis()
{
    const int64_t id = universalId();
    if (const zul::refptr<LibrarianController> controller = m_controller.lock()) {
        controller->updateMetaData(id, LibrarianController::KeyRole, -1);
    } else if (std::shared_ptr<librarian::Track> row = track()) {
        {
            std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
            row->key.setValue(-1);
        }
        AsynchronousLibrarianRunner::updateTrack(row);
    }
    const zul::refptr<CueData> cues = cueData();
    cues->clearCues();
    cues->resetMainCueToDefault();
    cues->setMainCueSetByUser(false);
    loopData()->clearLoops();
    resetAnalysis();
    if (const zul::refptr<LibrarianController> controller = m_controller.lock())
        QMetaObject::invokeMethod(controller.get(), "reimportTracksMetadata", Qt::QueuedConnection,
                                  Q_ARG(QVector<int64_t>, QVector<int64_t>{id}), Q_ARG(bool, true));
}

// ---------------------------------------------------------------------------------------------
// Edits and saving

void LibrarianTrackData::markPerformanceDataChanged(bool post)
{
    std::shared_ptr<librarian::Track> row;
    {
        std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
        if (!m_track || !m_track->packed.getValue() ||
            (!m_track->packedPerformanceDataChanged.isNull() &&
             m_track->packedPerformanceDataChanged.getValue()))
            return;
        m_track->packedPerformanceDataChanged.setValue(true);
        row = m_track;
    }
    if (!post || !beginPending())
        return;
    const zul::weakptr<LibrarianTrackData> weak(this);
    AsynchronousLibrarianRunner::updateTrack(row, [weak](int) {
        if (zul::refptr<LibrarianTrackData> self = weak.lock())
            self->onUpdateTrackAsPerformanceDataChangedIfPackedFinished();
    });
}

void LibrarianTrackData::onUpdateTrackAsPerformanceDataChangedIfPackedFinished()
{
    endPending();
}

void LibrarianTrackData::onCueDataChanged()
{
    markPerformanceDataChanged(true);
    deferred(saveDelayMs, &LibrarianTrackData::writeCuesAndSave);
}

void LibrarianTrackData::onMainCueDataChanged()
{
    {
        QMutexLocker lock(&m_mainCueLock);
        if (m_mainCueSeen)
            markPerformanceDataChanged(true);
        else
            m_mainCueSeen = true;
    }
    deferred(saveDelayMs, &LibrarianTrackData::writeCuesAndSave);
}

void LibrarianTrackData::onLoopDataChanged()
{
    if (m_loopsJustLoaded)
        m_loopsJustLoaded = false;
    else
        markPerformanceDataChanged(true);
    deferred(saveDelayMs, &LibrarianTrackData::writeLoopsAndSave);
}

void LibrarianTrackData::writeCuesAndSave()
{
    writeCuesToPerformanceData();
    updatePerformanceData(true);
}

void LibrarianTrackData::writeLoopsAndSave()
{
    writeLoopsToPerformanceData();
    updatePerformanceData(true);
}

void LibrarianTrackData::writeCuesToPerformanceData()
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    if (!m_performanceData || !m_cueData)
        return;
    assignBlob(m_performanceData->quickCues,
               PerformanceDataBlob::compress(m_cueData->toByteArray()));
}

void LibrarianTrackData::writeLoopsToPerformanceData()
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    if (!m_performanceData || !m_loopData)
        return;
    assignBlob(m_performanceData->loops, m_loopData->toBlob());
}

bool LibrarianTrackData::writePerformanceData(bool asJob)
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    if (m_performanceData) {
        librarian::PerformanceData& row = *m_performanceData;
        TrackDataChunk chunk;
        chunk.sampleRate = sampleRate();
        chunk.sampleCount = lengthInSamples();
        chunk.level = m_level;
        chunk.key = m_keyIndex;
        assignBlob(row.trackData, PerformanceDataBlob::compress(chunk.toByteArray()));
        const bool analysed = m_analysisState == Done;
        const bool room = hasRoomInPerformanceDatabase();
        if (row.isAnalyzed.getValue() != analysed)
            row.isAnalyzed.setValue(room && analysed);
        if (row.isRendered.getValue() != isRendered())
            row.isRendered.setValue(isRendered());
        if (m_beatGrid && m_beatGrid->isValid())
            assignBlob(row.beatData, PerformanceDataBlob::compress(m_beatGrid->toByteArray()));
        if (m_highResolutionWaveform && room) {
            const QByteArray high = m_highResolutionWaveform->toByteArray();
            assignBlob(row.highResolutionWaveFormData,
                       high.isEmpty() ? QByteArray() : PerformanceDataBlob::compress(high));
            const QByteArray overview = m_overviewWaveform->toByteArray();
            assignBlob(row.overviewWaveFormData,
                       overview.isEmpty() ? QByteArray() : PerformanceDataBlob::compress(overview));
        }
    }
    writeCuesToPerformanceData();
    writeLoopsToPerformanceData();
    return updatePerformanceData(asJob);
}

void LibrarianTrackData::remarkColumns(const librarian::PerformanceData& failed)
{
    std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
    if (!m_performanceData)
        return;
    for (std::size_t i = 0; i < failed.valueCount(); ++i) {
        const librarian::ValueBase* source = failed.valueAt(i);
        if (source && source->isChanged())
            m_performanceData->valueAt(i)->setChanged(true);
    }
}

bool LibrarianTrackData::updatePerformanceData(bool asJob)
{
    std::unique_lock<std::recursive_mutex> lock(m_rowMutex);
    if (!m_performanceData || !m_performanceData->hasModifiedValues())
        return true;
    const std::shared_ptr<librarian::Database> database = trackDatabase();
    if (!database) {
        qCWarning(lcBrellixDatabase)
            << "Track data of" << path() << "cannot be saved: its library database is gone";
        return false;
    }
    if (asJob) {
        if (const zul::refptr<LibrarianController> controller = m_controller.lock()) {
            const QString ejecting = controller->ejectingDrivePath();
            if (!ejecting.isEmpty() && path().startsWith(ejecting)) {
                qCInfo(lcBrellixDatabase)
                    << "Track data of" << path() << "is not saved while its drive is ejected";
                return false;
            }
        }
        auto copy = std::make_shared<librarian::PerformanceData>(*m_performanceData);
        m_performanceData->clearModifiedFlags();
        lock.unlock();
        const zul::weakptr<LibrarianTrackData> weak(this);
        SavePerformanceDataJob::enqueue(m_librarian, database, copy, [weak, copy](int rc) {
            if (rc == 0)
                return;
            if (zul::refptr<LibrarianTrackData> self = weak.lock()) {
                self->remarkColumns(*copy);
                emit self->performanceDataSaveFailed();
            }
        });
        return true;
    }
    const int rc =
        SavePerformanceDataJob::saveAndAnnounce(m_librarian.get(), *database, *m_performanceData);
    if (rc != 0) {
        qCWarning(lcBrellixDatabase)
            << "Saving track data of" << path() << "failed, error code" << rc;
        return false;
    }
    return true;
}

void LibrarianTrackData::updatePerformanceDataDelayed(
    librarian::LibrarianPerformanceDataPointer performanceData)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
        m_performanceData = performanceData;
    }
    if (track())
        writePerformanceData(true);
    endPending();
}

void LibrarianTrackData::onPerformanceDataChangedRemotely(int64_t universalId)
{
    const std::shared_ptr<librarian::Track> row = track();
    if (!row)
        return;
    if (universalId != row->getUniversalId())
        return;
    deferred(remoteReloadDelayMs, &LibrarianTrackData::reloadPerformanceDataFromDatabase);
}

void LibrarianTrackData::onTrackChanged(int64_t universalId)
{
    const std::shared_ptr<librarian::Track> row = track();
    if (row && universalId == row->getUniversalId())
        emit trackChanged();
}

bool LibrarianTrackData::hasRoomInPerformanceDatabase() const
{
    const std::shared_ptr<librarian::Database> database = trackDatabase();
    if (!track())
        return false;
    if (!database)
        return true;
    const QString file = QString::fromStdString(database->getRootPath()) + QStringLiteral("/p.db");
    const QFileInfo info(file);
    if (!info.exists() || info.size() <= fullPerformanceFileBytes)
        return true;
    struct statfs fileSystem;
    const QByteArray native = QFile::encodeName(file);
    if (statfs(native.constData(), &fileSystem) != 0)
        return true;
    return long(fileSystem.f_type) != vfatMagic;
}

// ---------------------------------------------------------------------------------------------
// Analysis results

void LibrarianTrackData::onDetectionStopped()
{
    m_analysisState = NotDone;
}

void LibrarianTrackData::onDetectionError()
{
    m_analysisState = NotDone;
}

void LibrarianTrackData::onDetectionFinished()
{
    const std::shared_ptr<librarian::Track> row = track();
    const zul::refptr<BeatGrid> grid = beatGrid();
    if (!grid || !grid->isValid()) {
        m_analysisState = NotDone;
        if (row)
            writePerformanceData(true);
        updateTrackFromAnalysis();
        return;
    }
    m_analysisState = Done;
    if (!row) {
        updateTrackFromAnalysis();
        return;
    }
    int tagTempo = 0;
    bool hasTagTempo = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
        hasTagTempo = !row->bpm.isNull() && row->bpm.getValue() > 0;
        tagTempo = row->bpm.getValue();
    }
    if (hasTagTempo && tagTempo >= 30 && tagTempo <= 250) {
        const double b = tagTempo;
        const double c = grid->averageBpm();
        double chosen = b;
        for (double factor : {0.5, 2.0 / 3.0, 0.75, 1.0, 1.25, 4.0 / 3.0, 2.0}) {
            if (std::fabs(c * factor - b) <= 1.0) {
                chosen = c * factor;
                break;
            }
        }
        try {
            zul::refptr<BeatGrid> retimed = zul::make_ref<BeatGrid>(
                grid->anchorCollection(), grid->sampleRate(), grid->length(), grid->isValid());
            retimed->anchorCollection().setConstantTempo(chosen, grid->length(),
                                                         grid->sampleRate());
            retimed->anchorCollection().storeAnchorsAsAnalyzed();
            std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
            m_beatGrid = retimed;
        } catch (const std::exception& error) {
            qCWarning(lcBrellixAnalysis)
                << "The analysed beat grid of" << path() << "cannot be re-timed:" << error.what();
        }
    }
    writePerformanceData(true);
    updateTrackFromAnalysis();
}

void LibrarianTrackData::updateTrackFromAnalysis()
{
    if (!isTrackDatabaseAvailable() || m_analysisState != Done)
        return;
    const std::shared_ptr<librarian::Track> row = track();
    if (beginPending()) {
        if (performanceData()) {
            writePerformanceData(true);
            onUpdateTrackAsPerformanceDataChangedIfPackedFinished();
        } else {
            const zul::weakptr<LibrarianTrackData> weak(this);
            AsynchronousLibrarianRunner::fetchPerformanceData(
                m_librarian, row->getUniversalId(),
                [weak](librarian::LibrarianPerformanceDataPointer fetched) {
                    if (zul::refptr<LibrarianTrackData> self = weak.lock())
                        self->updatePerformanceDataDelayed(fetched);
                });
        }
    }
    const zul::refptr<BeatGrid> grid = beatGrid();
    bool trackChangedHere = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
        if (m_keyIndex != -1) {
            const int stored = row->key.getValue();
            if (stored == -1 || (stored != m_keyIndex && !m_keepExistingKey))
                row->key.setValue(m_keyIndex);
        }
        if (grid) {
            const double average = grid->averageBpm();
            if (row->bpmAnalyzed.isNull() || !sameTempo(row->bpmAnalyzed.getValue(), average))
                row->bpmAnalyzed.setValue(average);
        }
        row->analyzed.setValue(true);
        const QString file = QString::fromStdString(row->absolutePath());
        const bool present = file.startsWith(QStringLiteral("/net:/")) || QFileInfo::exists(file);
        if (row->fileFound.getValue() != present)
            row->fileFound.setValue(present);
        if (grid && grid->sampleRate() > 0.0) {
            const double samples = grid->getSamplePositionForBeatPosition(
                grid->getBeatPositionForSamplePosition(grid->length()));
            const double seconds = std::floor(samples / grid->sampleRate() + 0.5);
            if (std::isfinite(seconds) && seconds >= 0.0 && seconds < 2147483647.0)
                row->setLength(int(seconds));
        }
        trackChangedHere = row->hasModifiedValues();
    }
    const librarian::LibrarianPerformanceDataPointer rowData = performanceData();
    if (trackChangedHere || (rowData && rowData->hasModifiedValues()))
        markPerformanceDataChanged(false);
    if (trackChangedHere) {
        AsynchronousLibrarianRunner::updateTrack(row);
        std::lock_guard<std::recursive_mutex> lock(m_rowMutex);
        row->clearModifiedFlags();
    }
}

// ---------------------------------------------------------------------------------------------
// Starting and stopping analysis and rendering

bool LibrarianTrackData::startDetection(const AnalysisOptions& options)
{
    m_keepExistingKey = options.keepExistingKey != 0;
    if (m_analysisState != NotDone)
        return false;
    if (!options.force && !hasRoomInPerformanceDatabase())
        return false;
    if (!m_analysisManager)
        return false;
    if (!queueAnalysisJob(options))
        return false;
    m_analysisState = Running;
    return true;
}

void LibrarianTrackData::stopDetection()
{
    if (m_analysisState != Running || !m_analysisManager)
        return;
    // Queued also on the manager's own thread: the job was handed to the manager through its
    // queue, and a stop that overtook it would find no job and be lost.
    QMetaObject::invokeMethod(m_analysisManager, "onStopAnalysisDeferred", Qt::QueuedConnection,
                              Q_ARG(QString, path()));
    m_analysisState = NotDone;
}

void LibrarianTrackData::startRendering(std::shared_ptr<zulAudioFormatReader> source,
                                        int64_t startFrame, int64_t endFrame)
{
    if (m_renderingState != NotDone || !source)
        return;
    // Rendering writes the file of this track data; it never overwrites the file it reads.
    if (source->sourceFile()) {
        const QFileInfo read(QString::fromUtf8(source->sourceFile()->path()));
        const QFileInfo written(path());
        const bool same = read.exists() && written.exists()
                              ? read.canonicalFilePath() == written.canonicalFilePath()
                              : read.absoluteFilePath() == written.absoluteFilePath();
        if (same) {
            qCWarning(lcBrellixDidiro) << "Refusing to render" << path() << "into itself";
            emit renderingError();
            return;
        }
    }
    m_renderingState = Running;
    auto* thread = new QThread();
    m_renderThread = thread;
    auto* job =
        new TrackRenderingJob(fileFactory(), std::move(source), path(), startFrame, endFrame);
    job->moveToThread(thread);
    connect(thread, &QThread::started, job, &TrackRenderingJob::render);
    connect(job, &TrackRenderingJob::finished, thread, &QThread::quit);
    connect(job, &TrackRenderingJob::finished, job, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QObject::destroyed, this, &LibrarianTrackData::onRenderingThreadDestroyed);
    connect(job, &TrackRenderingJob::renderingStarted, this, &ITrackData::renderingStarted);
    connect(job, &TrackRenderingJob::renderingProgress, this, &ITrackData::renderingProgress);
    connect(job, &TrackRenderingJob::renderingFinished, this,
            &LibrarianTrackData::onRenderingFinished);
    connect(job, &TrackRenderingJob::renderingError, this, &LibrarianTrackData::onRenderingError);
    thread->setObjectName(QStringLiteral("Render Track"));
    thread->start(QThread::InheritPriority);
}

void LibrarianTrackData::stopRendering()
{
    QThread* thread = m_renderThread;
    if (!thread)
        return;
    m_renderThread = nullptr;
    disconnect(thread, &QObject::destroyed, this, &LibrarianTrackData::onRenderingThreadDestroyed);
    thread->quit();
    thread->wait();
    delete thread;
    if (m_renderingState == Running)
        m_renderingState = NotDone;
}

void LibrarianTrackData::onRenderingFinished()
{
    m_renderingState = Done;
    emit renderingFinished();
}

void LibrarianTrackData::onRenderingError()
{
    m_renderingState = NotDone;
    emit renderingError();
}

void LibrarianTrackData::onRenderingThreadDestroyed(QObject* thread)
{
    if (thread == m_renderThread)
        m_renderThread = nullptr;
}

void LibrarianTrackData::triggerMetadataReadingJob()
{
    MetadataReadingJob::start(*this, m_librarian ? m_librarian->getFileFactory() : fileFactory());
}

bool LibrarianTrackData::queueAnalysisJob(const AnalysisOptions& options)
{
    // The manager has registered the job pointer's type for queued calls.
    auto* job = new AnalysisJob(path(), options);
    const QPointer<AnalysisJob> queued(job);
    connect(job, &AnalysisJob::started, this, &ITrackData::detectionStarted);
    connect(job, &AnalysisJob::stopped, this, &ITrackData::detectionStopped);
    connect(job, &AnalysisJob::progress, this, &ITrackData::detectionProgress);
    connect(job, &AnalysisJob::finished, this, &ITrackData::detectionFinished);
    connect(job, &AnalysisJob::error, this, [this] { emit detectionError(); });
    connect(job, &AnalysisJob::beatDataChunkReceived, this,
            &LibrarianTrackData::onNewBeatDataChunk);
    connect(job, &AnalysisJob::trackDataChunkReceived, this,
            &LibrarianTrackData::onNewTrackDataChunk);
    connect(job, &AnalysisJob::overviewWaveChunkReceived, this,
            &LibrarianTrackData::onNewOverviewWaveChunk);
    connect(job, &AnalysisJob::highResolutionWaveChunkReceived, this,
            &LibrarianTrackData::onNewHighResolutionWaveChunk);
    job->moveToThread(m_analysisManager->thread());
    if (!QMetaObject::invokeMethod(m_analysisManager, "addJobToQueue", Qt::QueuedConnection,
                                   Q_ARG(QPointer<AnalysisJob>, queued))) {
        qCWarning(lcBrellixAnalysis) << "The analysis of" << path() << "could not be queued";
        job->deleteLater();
        return false;
    }
    return true;
}
