// The track load worker on its own thread: failures of the reader step (missing, corrupt or
// unsupported files, files on another unit above the size limit) leave the deck empty; a track
// gets the 120 BPM placeholder grid unless it has a valid one; the reader chain is built with or
// without time-stretching; requests run in order, and a request given up by the control runs to
// its end without reporting, even when a newer request was sent meanwhile.
#include "didiro/deck/tests/DeckAudioFixture.h"

#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/TrackDeckEvents.h"
#include "didiro/stream/BeatAudioReader.h"
#include "didiro/trackdata/BeatGrid.h"
#include "network/files/zulFileFactory.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace deckaudio;
using Worker = TrackDeckControlLoadWorker;

namespace {

// Opens "net://NAME" as the file NAME of a local folder, as the network file system would.
class NetworkFiles : public zulFileFactory
{
public:
    explicit NetworkFiles(QString folder) : m_folder(std::move(folder)) {}
    zul::refptr<zulFile> createFile(const char* path, unsigned flags) override
    {
        QString name = QString::fromUtf8(path);
        if (name.startsWith("net://"))
            name = m_folder + "/" + name.mid(6);
        return zulFileFactory::createFile(name.toUtf8().constData(), flags);
    }

private:
    QString m_folder;
};

void expectDeckEmpty(DeckAudioFixture& f)
{
    EXPECT_EQ(f.deck->eventManager().queuedEventCount(), 0);
    const size_t from = f.render(512);
    EXPECT_FALSE(f.deck->isTrackLoaded());
    EXPECT_EQ(f.deck->trackData(), nullptr);
    for (size_t i = from; i < f.left.size(); ++i)
        ASSERT_EQ(f.left[i], 0.0f);
}

} // namespace

TEST(TrackDeckLoadWorker, FailedReaderStepsReportAndLeaveTheDeckEmpty)
{
    DeckAudioFixture f;
    const QString wav = f.writeWav("tone.wav", makeSine(440.0, 1.0, 44100));
    ASSERT_TRUE(f.dir.writeFile("corrupt.mp3", QByteArray(20000, '\x5a')));
    ASSERT_TRUE(f.dir.writeFile("text.wav", QByteArray("not audio at all")));
    ASSERT_TRUE(QFile::copy(wav, f.path("tone.xyz")));

    struct Case
    {
        const char* file;
        int error;
        int factoryRequests; // added by the case
    } const cases[] = {
        {"missing.wav", Worker::FILE_DOES_NOT_EXIST, 0},
        {"", Worker::FILE_DOES_NOT_EXIST, 0},
        {"corrupt.mp3", Worker::FAILED_TO_CREATE_READER, 1},
        {"text.wav", Worker::FAILED_TO_CREATE_READER, 1},
        {"tone.xyz", Worker::FAILED_TO_CREATE_READER, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const int before = f.factory->requests();
        const QString file = QString(c.file).isEmpty() ? QString() : f.path(c.file);
        const zul::refptr<ReaderPreparationInfo> info = f.prepare(file);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->status, Worker::Failed);
        EXPECT_EQ(info->error, c.error);
        EXPECT_EQ(f.factory->requests() - before, c.factoryRequests);
        expectDeckEmpty(f);
    }
}

TEST(TrackDeckLoadWorker, ChainWithoutPreparedReaderFailsWithoutTouchingTheDeck)
{
    DeckAudioFixture f;
    const QString wav = f.writeWav("tone.wav", makeSine(440.0, 1.0, 44100));
    // Track data whose decoder was never made: the chain step must not open the file itself.
    const zul::refptr<ITrackData> unprepared = f.factory->createTrackData(wav);
    const zul::refptr<TrackDeckLoadInfo> info = f.loadPrepared(unprepared);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->status, Worker::Failed);
    EXPECT_EQ(info->error, Worker::FAILED_TO_LOAD_TO_TRACKDECK);
    expectDeckEmpty(f);
    EXPECT_FALSE(f.deck->source().hasSource());
}

TEST(TrackDeckLoadWorker, NetworkFilesAreLimitedTo250000000Bytes)
{
    qbtest::TempDir remote;
    auto files = std::make_shared<NetworkFiles>(remote.path());
    DeckAudioFixture f;
    f.worker.reset(); // a worker over a factory that reaches the remote folder
    f.factory = zul::make_ref<DeckAudioTrackDataFactory>(files);
    f.worker = std::make_unique<Worker>(f.factory);
    QObject::connect(
        f.worker.get(), &Worker::finishedReaderCreation, f.worker.get(),
        [&f](zul::refptr<ReaderPreparationInfo> info) { f.readerResults.put(std::move(info)); },
        Qt::DirectConnection);
    f.worker->start();

    for (const char* name : {"exact.wav", "over.wav"}) {
        QFile file(remote.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(QString(name) == "exact.wav" ? 250000000 : 250000001)); // sparse
    }
    struct Case
    {
        const char* path;
        int error;
    } const cases[] = {
        // Within the limit the file is taken; it is no audio, so no reader is made.
        {"net://exact.wav", Worker::FAILED_TO_CREATE_READER},
        {"net://over.wav", Worker::FILE_TOO_BIG},
        {"/net:/missing.wav", Worker::FAILED_TO_OPEN_LOCAL_FILE},
        {"net://missing.wav", Worker::FAILED_TO_OPEN_LOCAL_FILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const zul::refptr<ReaderPreparationInfo> info = f.prepare(c.path);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->status, Worker::Failed);
        EXPECT_EQ(info->error, c.error);
    }
}

TEST(TrackDeckLoadWorker, TrackWithoutValidGridGetsTheOneBarLeadIn)
{
    DeckAudioFixture f;
    const QString wav = f.writeWav("tone.wav", makeSine(440.0, 10.0, 48000));
    const zul::refptr<ReaderPreparationInfo> info = f.prepare(wav);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->status, Worker::Succeeded);
    EXPECT_EQ(info->error, Worker::SUCCESS);

    const zul::refptr<BeatGrid> grid = info->trackData->beatGrid();
    ASSERT_TRUE(grid);
    EXPECT_TRUE(grid->isValid());
    EXPECT_EQ(grid->sampleRate(), 48000.0);
    EXPECT_EQ(grid->length(), 480000.0);
    EXPECT_EQ(grid->getSamplePositionForBeatPosition(-4.0), -96000.0); // one bar before frame 0
    EXPECT_EQ(grid->getSamplePositionForBeatPosition(0.0), 0.0);
    EXPECT_DOUBLE_EQ(grid->averageBpm(), 120.0);
    EXPECT_GE(grid->anchorCollection().anchors().back().samplePosition, 480000.0);
    // A placeholder is not stored in the library.
    EXPECT_EQ(static_cast<DeckAudioTrackData*>(info->trackData.get())->silentGridSets(), 1);

    // A track with a valid grid keeps it, and the deck plays on that grid.
    const zul::refptr<BeatGrid> analysed = BeatGrid::createForTrack(48000.0, 480000.0);
    f.factory->setPresetGrid(analysed);
    const zul::refptr<ReaderPreparationInfo> kept = f.prepare(wav);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->trackData->beatGrid(), analysed);
    const zul::refptr<TrackDeckLoadInfo> loaded = f.loadPrepared(kept->trackData);
    ASSERT_EQ(loaded->status, Worker::Succeeded);
    f.render(0);
    EXPECT_EQ(f.deck->stack().beatGrid(), analysed);
    EXPECT_EQ(f.deck->trackData(), kept->trackData);
}

TEST(TrackDeckLoadWorker, TimeStretchingCanBeSwitchedOff)
{
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled);
        DeckAudioFixture f(48000.0, disabled);
        ASSERT_TRUE(f.load(f.writeWav("tone.wav", makeSine(440.0, 2.0, 44100))));
        const auto* reader = dynamic_cast<const BeatAudioReader*>(f.deck->beatReader().get());
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->timeStretcher() == nullptr, disabled);
        EXPECT_EQ(reader->readsThroughTimeStretcher(), !disabled);
        // Prepared for the deck's rate on the worker, before the audio thread saw it.
        EXPECT_EQ(reader->outputSampleRate(), 48000.0);
        EXPECT_EQ(reader->sourceSampleRate(), 44100.0);
    }
    EXPECT_FALSE(Worker::isTimeStretchingDisabledByCommandLine());
}

TEST(TrackDeckLoadWorker, RequestsRunInOrderAndAGivenUpRequestStaysSilent)
{
    DeckAudioFixture f;
    EXPECT_TRUE(waitUntil([&] { return f.worker->hasProbe(); }));
    const QString first = f.writeWav("first.wav", makeSine(440.0, 1.0, 44100));
    const QString second = f.writeWav("second.wav", makeSine(220.0, 1.0, 44100));

    // Two requests in quick succession come back in order.
    f.worker->setCancelled(false);
    emit f.worker->notifyReaderCreation(zul::make_ref<ReaderPreparationInfo>(first));
    emit f.worker->notifyReaderCreation(zul::make_ref<ReaderPreparationInfo>(second));
    const zul::refptr<ReaderPreparationInfo> a = f.readerResults.take();
    const zul::refptr<ReaderPreparationInfo> b = f.readerResults.take();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->path, first);
    EXPECT_EQ(b->path, second);

    // The control gives the first request up while it hangs in the factory, then sends the next
    // one with the flag cleared: only the second reports.
    f.factory->closeGate();
    const int before = f.factory->requests();
    f.worker->setCancelled(false);
    emit f.worker->notifyReaderCreation(zul::make_ref<ReaderPreparationInfo>(first));
    ASSERT_TRUE(f.factory->waitForWaitingRequest());
    f.worker->setCancelled(true);
    f.worker->setCancelled(false);
    emit f.worker->notifyReaderCreation(zul::make_ref<ReaderPreparationInfo>(second));
    f.factory->openGate();
    const zul::refptr<ReaderPreparationInfo> reported = f.readerResults.take();
    ASSERT_NE(reported, nullptr);
    EXPECT_EQ(reported->path, second);
    EXPECT_EQ(f.factory->requests() - before, 2); // the first ran to its end
    EXPECT_EQ(f.readerResults.size(), 0u);
}
