#include "didiro/deck/TrackDeckControlLoadWorker.h"

#include "didiro/deck/TrackDeck.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/TrackDeckEvents.h"
#include "didiro/readers/zulAudioFormatReader.h"
#include "didiro/stream/BeatAudioReader.h"
#include "didiro/stream/ElastiqueFader.h"
#include "didiro/stream/ElastiqueReader.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/ITrackData.h"
#include "didiro/trackdata/ITrackDataFactory.h"
#include "network/files/zulFile.h"
#include "network/files/zulFileFactory.h"
#include "statemap/bridges/FreezeDetectorController.h"
#include "tables/LoggingCategories.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

const char* const kOption = "disableElastiqueOnTrackDeck";

bool isNetworkPath(const QString& path)
{
    return path.startsWith(QLatin1String("net://")) || path.startsWith(QLatin1String("/net:/"));
}

} // namespace

TrackDeckControlLoadWorker::PreparationInfo::PreparationInfo() = default;
TrackDeckControlLoadWorker::PreparationInfo::~PreparationInfo() = default;

TrackDeckControlLoadWorker::TrackDeckLoadInfo::TrackDeckLoadInfo() = default;
TrackDeckControlLoadWorker::TrackDeckLoadInfo::TrackDeckLoadInfo(zul::refptr<TrackDeck> trackDeck,
                                                                 zul::refptr<ITrackData> data)
    : deck(std::move(trackDeck))
{
    trackData = std::move(data);
}
TrackDeckControlLoadWorker::TrackDeckLoadInfo::~TrackDeckLoadInfo() = default;

TrackDeckControlLoadWorker::TrackDeckControlLoadWorker(zul::refptr<ITrackDataFactory> factory)
    : m_factory(std::move(factory))
{
    setObjectName(QStringLiteral("TrackDeckControlLoadWorker"));
    // The freeze detector belongs to the application's thread: make sure it exists before the
    // worker thread registers its probe.
    zulFreezeDetector::Controller::instance();

    qRegisterMetaType<zul::refptr<ReaderPreparationInfo>>();
    qRegisterMetaType<zul::refptr<TrackDeckLoadInfo>>();
    qRegisterMetaType<zul::refptr<ReaderPreparationInfo>>("zul::refptr<ReaderPreparationInfo>");
    qRegisterMetaType<zul::refptr<TrackDeckLoadInfo>>("zul::refptr<TrackDeckLoadInfo>");

    moveToThread(this);
    // Stamped on the sender's thread as the request is sent, before it is queued.
    connect(
        this, &TrackDeckControlLoadWorker::notifyReaderCreation, this,
        [this](zul::refptr<ReaderPreparationInfo> info) {
            if (info)
                info->requestEpoch = m_cancelEpoch.load();
        },
        Qt::DirectConnection);
    connect(
        this, &TrackDeckControlLoadWorker::notifyLoadTrackToTrackDeck, this,
        [this](zul::refptr<TrackDeckLoadInfo> info) {
            if (info)
                info->requestEpoch = m_cancelEpoch.load();
        },
        Qt::DirectConnection);
    connect(this, &TrackDeckControlLoadWorker::notifyReaderCreation, this,
            &TrackDeckControlLoadWorker::createReader, Qt::QueuedConnection);
    connect(this, &TrackDeckControlLoadWorker::notifyLoadTrackToTrackDeck, this,
            &TrackDeckControlLoadWorker::loadTrackToTrackDeck, Qt::QueuedConnection);
    connect(this, &QThread::started, this, &TrackDeckControlLoadWorker::initProbe,
            Qt::DirectConnection);
    connect(this, &QThread::finished, this, &TrackDeckControlLoadWorker::deinitProbe,
            Qt::DirectConnection);
}

TrackDeckControlLoadWorker::~TrackDeckControlLoadWorker()
{
    quit();
    wait();
}

void TrackDeckControlLoadWorker::setCancelled(bool cancelled)
{
    if (cancelled)
        m_cancelEpoch.fetch_add(1);
    m_cancelled.store(cancelled);
}

bool TrackDeckControlLoadWorker::mayReport(const PreparationInfo& info) const
{
    // Records handed to the slots directly carry no stamp (0): only the flag counts for them.
    return !m_cancelled.load() &&
           (info.requestEpoch == 0 || info.requestEpoch == m_cancelEpoch.load());
}

// ---- Options ---------------------------------------------------------------------------------

bool TrackDeckControlLoadWorker::isTimeStretchingDisabledByCommandLine()
{
    // The program's options are single-dash long options; a double dash is accepted as well.
    const QStringList arguments = QCoreApplication::arguments();
    const QString name = QLatin1String(kOption);
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1Char('-') + name || argument == QLatin1String("--") + name)
            return true;
    }
    return false;
}

bool TrackDeckControlLoadWorker::isTimeStretchingDisabled() const
{
    return m_timeStretchingDisabledQuery ? m_timeStretchingDisabledQuery()
                                         : isTimeStretchingDisabledByCommandLine();
}

void TrackDeckControlLoadWorker::setTimeStretchingDisabledQuery(std::function<bool()> query)
{
    m_timeStretchingDisabledQuery = std::move(query);
}

// ---- Probe -----------------------------------------------------------------------------------

void TrackDeckControlLoadWorker::initProbe()
{
    m_probe =
        zulFreezeDetector::Controller::instance()->createTimerProbe(QStringLiteral("File load"));
    m_hasProbe.store(m_probe != nullptr);
}

void TrackDeckControlLoadWorker::deinitProbe()
{
    m_probe.reset();
    m_hasProbe.store(false);
}

// ---- Step 1: the reader ----------------------------------------------------------------------

int TrackDeckControlLoadWorker::checkFile(const QString& path) const
{
    if (isNetworkPath(path)) {
        // A file on another unit, through the network file system.
        std::shared_ptr<zulFileFactory> files =
            m_factory ? m_factory->fileFactory() : std::shared_ptr<zulFileFactory>();
        if (!files)
            files = std::make_shared<zulFileFactory>();
        const QByteArray name = path.toUtf8();
        zul::refptr<zulFile> file = files->createFile(name.constData());
        if (!file || !file->open(zulFile::ReadBinary))
            return FAILED_TO_OPEN_LOCAL_FILE;
        const qint64 size = file->size();
        file->close();
        if (size > MaxNetworkFileBytes)
            return FILE_TOO_BIG;
        return SUCCESS;
    }
    if (path.isEmpty() || !QFileInfo::exists(path))
        return FILE_DOES_NOT_EXIST;
    return SUCCESS;
}

void TrackDeckControlLoadWorker::finishReaderCreation(
    const zul::refptr<ReaderPreparationInfo>& info)
{
    if (mayReport(*info))
        emit finishedReaderCreation(info);
}

void TrackDeckControlLoadWorker::createReader(zul::refptr<ReaderPreparationInfo> info)
{
    if (!info)
        return;
    const QString path = info->path;

    const int fileError = checkFile(path);
    if (fileError != SUCCESS) {
        info->status = Failed;
        info->error = fileError;
        finishReaderCreation(info);
        return;
    }

    std::unique_ptr<zulAudioFormatReader> decoder;
    try {
        info->trackData = m_factory ? m_factory->createTrackData(path) : nullptr;
        if (!info->trackData) {
            info->status = Failed;
            info->error = FAILED_TO_CREATE_READER;
            finishReaderCreation(info);
            return;
        }
        decoder = info->trackData->createAudioReader(true);
        // A decoder without rate or channels did not open its file.
        if (!decoder || decoder->sampleRate() <= 0 || decoder->numChannels() <= 0) {
            decoder.reset();
            info->status = Failed;
            info->error = FAILED_TO_CREATE_READER;
            finishReaderCreation(info);
            return;
        }
        info->status = Succeeded;

        const zul::refptr<BeatGrid> grid = info->trackData->beatGrid();
        if (!grid || !grid->isValid()) {
            // 120 BPM over the track until it is analysed: beat -4 one bar before frame 0. The
            // placeholder is not written to the library.
            const double length = double(std::max<int64_t>(decoder->lengthInFrames(), 0));
            info->trackData->setBeatGrid(
                BeatGrid::createForTrack(double(decoder->sampleRate()), length), true);
        }
    } catch (const std::exception& e) {
        qCWarning(lcBrellixDidiroTrackdeck)
            << "Preparing the reader for" << path << "failed:" << e.what();
        info->status = Failed;
        info->error = FAILED_TO_CREATE_READER;
    } catch (...) {
        qCWarning(lcBrellixDidiroTrackdeck) << "Preparing the reader for" << path << "failed";
        info->status = Failed;
        info->error = FAILED_TO_CREATE_READER;
    }
    finishReaderCreation(info);
    // The decoder copy goes; the track data keeps its prototype.
    decoder.reset();
}

// ---- Step 2: the reader chain ----------------------------------------------------------------

void TrackDeckControlLoadWorker::loadTrackToTrackDeck(zul::refptr<TrackDeckLoadInfo> info)
{
    if (!info)
        return;
    const zul::refptr<ITrackData> trackData = info->trackData;
    bool built = false;
    try {
        built = buildReaderChain(info->deck, trackData);
    } catch (const std::exception& e) {
        qCWarning(lcBrellixDidiroTrackdeck) << "Building the reader chain failed:" << e.what()
                                            << (trackData ? trackData->path() : QString());
    } catch (...) {
        qCWarning(lcBrellixDidiroTrackdeck) << "Building the reader chain failed";
    }
    if (built) {
        info->status = Succeeded;
    } else {
        info->status = Failed;
        info->error = FAILED_TO_LOAD_TO_TRACKDECK;
    }
    if (mayReport(*info))
        emit finishedLoadTrackToTrackDeck(info);
}

bool TrackDeckControlLoadWorker::buildReaderChain(const zul::refptr<TrackDeck>& deck,
                                                  const zul::refptr<ITrackData>& trackData)
{
    if (!deck || !trackData)
        return false;
    const bool disabled = isTimeStretchingDisabled();

    // A copy of the prototype made by createReader (throws without one).
    std::unique_ptr<zulAudioFormatReader> decoder = trackData->createAudioReader(false);
    if (!decoder)
        return false;

    TrackDeck::Source& source = deck->source();
    source.setSource(std::move(decoder));
    BeatAudioReaderSampleProvider* provider = &source;

    std::shared_ptr<ElastiqueFader> fader;
    if (!disabled) {
        auto* face = dynamic_cast<ElastiqueSampleProvider*>(provider);
        if (!face) {
            qCCritical(lcBrellixDidiroTrackdeck)
                << "Failed to cast sampleProvider to ElastiqueSampleProvider!";
            return false;
        }
        auto stretchReader =
            std::make_unique<ElastiqueReader>(face, face->channelCount(), 2 - deck->stretchMode());
        fader = std::make_shared<ElastiqueFader>(face, std::move(stretchReader),
                                                 ElastiqueFader::DefaultHistoryFrames);
    }
    auto reader = std::make_shared<BeatAudioReader>(provider, BeatGrid::createDefault(), fader);
    // Prepared here for the rate the deck runs at, so that nothing is built on the audio thread.
    reader->setSampleRate(deck->outputSampleRate());

    auto event = std::make_unique<TrackDeckEvents::Load>();
    event->reader = std::move(reader);
    event->trackData = trackData;
    // The grid travels with the event, so that the audio thread need not ask the track data.
    event->beatGrid = trackData->beatGrid();
    deck->eventManager().postEvent(std::move(event));
    return true;
}
