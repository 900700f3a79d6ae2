// The track deck's object side: its position records and the first idle step's reset, the DC
// filter's rate and the output channel counts, the load and unload hand-over on the audio thread
// (what a load replaces leaves with its event), the deferred master phase reset, the scratch
// flags and the scratch interface.
#include "didiro/deck/tests/DeckAudioFixture.h"

#include "didiro/events/DummyBeatAudioReader.h"
#include "didiro/events/JumpEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/ScratchEvents.h"
#include "didiro/events/StackEvents.h"
#include "didiro/events/SyncEvents.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/events/TrackDeckEvents.h"
#include "didiro/transport/ScratchControlAudioInterface.h"
#include "statemap/translators/LockFreeRingBuffer.h"
#include "statemap/translators/LockFreeRingBufferTranslator.h"
#include "statemap/tree/Property.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace deckaudio;

namespace {

LockFreeRingBuffer* ring(DeckAudioFixture& f, const char* name, State& holder)
{
    holder = f.map->getProperty(std::string("/Private/Deck1/") + name)->getState();
    return LockFreeRingBuffer::fromState(holder);
}

template <class Record>
std::vector<Record> drain(LockFreeRingBuffer* ring)
{
    std::vector<Record> records;
    Record record;
    while (ring->read(&record, sizeof(record)))
        records.push_back(record);
    return records;
}

// Counts the dispatches of one event type on the deck's queue and notes the deck's reader at
// the time.
template <class E>
struct Counter
{
    explicit Counter(TrackDeck& d) : deck(d) { deck.eventManager().addHandler(this, &Counter::on); }
    ~Counter() { deck.eventManager().removeHandler(this, &Counter::on); }
    void on(E&)
    {
        ++count;
        readerAtCall = deck.beatReader();
    }
    TrackDeck& deck;
    int count = 0;
    std::shared_ptr<BeatAudioReaderBase> readerAtCall;
};

class RecordingScratch : public zul::refcounted, public ScratchControlAudioInterface
{
public:
    void setTransportState(int) override {}
    void setKeyLock(bool keyLock) override { lastKeyLock = keyLock ? 1 : 0; }
    void processBlock(void*, int frameCount, double) override
    {
        ++blocks;
        lastFrames = frameCount;
    }
    double tempo() const override { return storedTempo; }
    void setTempo(double t) override
    {
        storedTempo = t;
        ++tempoSets;
    }
    void idle() override { ++idles; }

    double storedTempo = 0.0;
    int tempoSets = 0;
    int blocks = 0;
    int lastFrames = -1;
    int lastKeyLock = -1;
    int idles = 0;
};

} // namespace

TEST(TrackDeckEvents, PositionRecordsOfAnEmptyDeck)
{
    DeckAudioFixture f(48000.0);
    State held72, held48;
    LockFreeRingBuffer* positions = ring(f, "SamplePosition", held72);
    LockFreeRingBuffer* midi = ring(f, "MidiSamplePosition", held48);
    ASSERT_TRUE(positions && midi);

    // The first idle step tells the listeners "no position", once; the ring stays.
    auto translator = f.map->getProperty("/Private/Deck1/SamplePosition")
                          ->translatorAs<LockFreeRingBufferTranslator>();
    ASSERT_TRUE(translator);
    QSignalSpy reset(translator.get(), &LockFreeRingBufferTranslator::changed);
    f.deck->idle();
    f.deck->idle();
    EXPECT_EQ(reset.count(), 1);
    State again;
    EXPECT_EQ(ring(f, "SamplePosition", again), positions);

    // Two blocks at a standstill: one 72-byte record, then none; a 48-byte record every block.
    f.render(256);
    f.render(256);
    const auto records = drain<TrackDeckPositionRecord>(positions);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_DOUBLE_EQ(records[0].blockSeconds, 256.0 / 48000.0); // the stream's rate
    EXPECT_EQ(records[0].startPosition, records[0].endPosition);
    EXPECT_EQ(drain<TrackDeckMidiPositionRecord>(midi).size(), 2u);

    // A block of no frames still publishes its 48-byte record, of length 0.
    f.render(0);
    const auto empty = drain<TrackDeckMidiPositionRecord>(midi);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].blockSeconds, 0.0);
}

TEST(TrackDeckEvents, FilterFollowsTheStreamRateAndChannelCountsAreSafe)
{
    DeckAudioFixture f;
    zul::refptr<TrackDeck> fresh = zul::make_ref<TrackDeck>(1, nullptr, f.map.get(), nullptr, 2u);
    EXPECT_FLOAT_EQ(fresh->dcPole(), -0.9985762f);
    EXPECT_FLOAT_EQ(fresh->dcGain(), 0.9992881f);

    yqStreamInfo info;
    info.setSampleRate(48000.0f);
    fresh->setStreamInfo(&info);
    const float t = 31.415928f / 48000.0f;
    const float pole = -std::sin(0.7853982f - t) / std::sin(t + 0.7853982f);
    EXPECT_FLOAT_EQ(fresh->dcPole(), pole);
    EXPECT_FLOAT_EQ(fresh->dcGain(), (1.0f - pole) * 0.5f);
    EXPECT_EQ(fresh->outputSampleRate(), 48000.0);

    // Ten channels: the first eight are written, the others left alone; one channel works too.
    std::vector<std::vector<float>> buffers(10, std::vector<float>(64, 5.0f));
    std::vector<float*> channels;
    for (auto& b : buffers)
        channels.push_back(b.data());
    fresh->process(nullptr, 10, channels.data(), 64);
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(buffers[size_t(c)][10], c < 8 ? 0.0f : 5.0f) << c;
    std::vector<float> mono(64, 5.0f);
    float* one[1] = {mono.data()};
    fresh->process(nullptr, 1, one, 64);
    EXPECT_EQ(mono[63], 0.0f);

    // The mixer's entry honours the block's start frame.
    std::vector<float> l(64, 5.0f), r(64, 5.0f);
    float* both[2] = {l.data(), r.data()};
    fresh->process(0, nullptr, 2, both, 32, nullptr, 32);
    EXPECT_EQ(l[31], 5.0f);
    EXPECT_EQ(l[32], 0.0f);
    EXPECT_EQ(r[63], 0.0f);
}

TEST(TrackDeckEvents, LoadOverALoadedTrackReleasesTheOldReaderOnlyWithItsEvent)
{
    DeckAudioFixture f;
    const QString first = f.writeWav("first.wav", makeSine(440.0, 2.0, 44100));
    const QString second = f.writeWav("second.wav", makeSine(220.0, 2.0, 44100));
    ASSERT_TRUE(f.load(first));
    std::weak_ptr<BeatAudioReaderBase> firstReader = f.deck->beatReader();
    zul::weakptr<ITrackData> firstData(f.deck->trackData().get());

    const zul::refptr<ReaderPreparationInfo> prepared = f.prepare(second);
    ASSERT_EQ(prepared->status, TrackDeckControlLoadWorker::Succeeded);
    const zul::refptr<TrackDeckLoadInfo> loaded = f.loadPrepared(prepared->trackData);
    ASSERT_EQ(loaded->status, TrackDeckControlLoadWorker::Succeeded);
    f.render(0); // the audio thread swaps
    EXPECT_NE(f.deck->beatReader(), firstReader.lock());
    EXPECT_EQ(f.deck->trackData(), prepared->trackData);
    EXPECT_FALSE(firstReader.expired()) << "freed on the audio thread";
    f.deck->idle(); // the event completes and goes
    EXPECT_TRUE(firstReader.expired());
    EXPECT_FALSE(firstData.lock());
}

TEST(TrackDeckEvents, UnloadStopsTheStackFirstAndLeavesTheEmptyReader)
{
    DeckAudioFixture f;
    ASSERT_TRUE(f.load(f.writeWav("tone.wav", makeSine(440.0, 2.0, 44100))));
    ASSERT_TRUE(f.waitDecoded(0, 44100));
    f.post(new TimeStretchingEvents::KeyLockActive(false));
    f.post(new PlaybackEvents::Play);
    f.render(4410);
    const std::shared_ptr<BeatAudioReaderBase> track = f.deck->beatReader();

    Counter<StackEvents::Stop> stop(*f.deck);
    auto* unload = new TrackDeckEvents::UnLoad;
    unload->reader = DummyBeatAudioReader::shared();
    f.post(unload);
    const size_t from = f.render(4410);
    EXPECT_EQ(stop.count, 1);
    EXPECT_EQ(stop.readerAtCall, track) << "the stack stops before the reader is swapped";
    EXPECT_EQ(f.deck->beatReader(), DummyBeatAudioReader::shared());
    EXPECT_EQ(f.deck->stack().reader(), DummyBeatAudioReader::shared());
    EXPECT_FALSE(f.deck->isTrackLoaded());
    EXPECT_EQ(f.deck->trackData(), nullptr);
    EXPECT_FALSE(f.deck->stack().isRunning());
    // Only the filter's decay of the last played frame is left.
    EXPECT_LT(std::fabs(f.left.back()), std::fabs(f.left[from]) + 1e-3f);
}

TEST(TrackDeckEvents, MasterPhaseResetDuringABlockIsAppliedOnce)
{
    DeckAudioFixture f;
    Counter<SyncEvents::RequestPhaseReset> requests(*f.deck);

    // Outside a block the reset is requested at once.
    SyncEvents::ResetMasterPhase direct;
    f.deck->eventManager().dispatchEvent(direct);
    EXPECT_EQ(requests.count, 1);

    // Dispatched inside a block it waits for the next applyPendingPhaseReset.
    f.post(new SyncEvents::ResetMasterPhase);
    f.render(64);
    EXPECT_EQ(requests.count, 1);
    EXPECT_TRUE(f.deck->isPhaseResetPending());
    f.deck->applyPendingPhaseReset();
    f.deck->applyPendingPhaseReset();
    EXPECT_EQ(requests.count, 2);
    EXPECT_FALSE(f.deck->isPhaseResetPending());

    // The sync step's postSync applies a pending reset as well; a new stream format drops it.
    f.post(new SyncEvents::ResetMasterPhase);
    f.render(64);
    f.deck->postSync(nullptr, false, 64);
    EXPECT_EQ(requests.count, 3);
    f.post(new SyncEvents::ResetMasterPhase);
    f.render(64);
    f.deck->setStreamInfo(&f.streamInfo);
    f.deck->applyPendingPhaseReset();
    EXPECT_EQ(requests.count, 3);
}

TEST(TrackDeckEvents, ScratchFlagsAndInterface)
{
    DeckAudioFixture f;
    auto scratch = zul::make_ref<RecordingScratch>();
    f.deck->setScratchInterface(scratch);
    EXPECT_EQ(f.deck->scratchControlAudioInterface(), scratch.get());

    f.render(100);
    f.render(100);
    EXPECT_EQ(scratch->blocks, 2);
    EXPECT_EQ(scratch->lastFrames, 100);
    EXPECT_EQ(scratch->tempoSets, 1) << "the tempo is handed over only when it changed";
    EXPECT_EQ(scratch->storedTempo, f.deck->currentTempo());

    f.post(new TimeStretchingEvents::KeyLockActive(true));
    f.render(1);
    EXPECT_EQ(scratch->lastKeyLock, 1);

    // A raised flag becomes one event for the modifiers, on the audio thread.
    Counter<ScratchEvents::Start> starts(*f.deck);
    Counter<ScratchEvents::Stop> stops(*f.deck);
    f.deck->raiseScratchStart();
    f.deck->raiseScratchStart();
    f.deck->idle();
    f.deck->idle();
    EXPECT_EQ(starts.count, 0);
    f.render(1);
    EXPECT_EQ(starts.count, 1);
    EXPECT_EQ(stops.count, 0);
    f.deck->raiseScratchStop();
    f.deck->idle();
    f.render(1);
    EXPECT_EQ(stops.count, 1);
    EXPECT_GE(scratch->idles, 3);

    // Replacing the interface: the deck lets go of the old one.
    zul::weakptr<RecordingScratch> old(scratch.get());
    scratch.reset();
    f.deck->setScratchInterface(zul::make_ref<RecordingScratch>());
    EXPECT_FALSE(old.lock());
    f.render(10);
}

TEST(TrackDeckEvents, SyncCallsReachTheStack)
{
    DeckAudioFixture f;
    Counter<SyncEvents::SyncAsMaster> master(*f.deck);
    Counter<SyncEvents::SyncAsSlave> slave(*f.deck);
    Counter<SyncEvents::RequestMasterSyncInfo> info(*f.deck);
    auto sync = zul::make_ref<zul::SyncInfo>();

    f.deck->sync(sync, true, 256);
    EXPECT_EQ(master.count, 1);
    EXPECT_TRUE(f.deck->isSyncAsMasterActive());
    f.deck->sync(sync, false, 256);
    EXPECT_EQ(slave.count, 1);
    EXPECT_FALSE(f.deck->isSyncAsMasterActive());
    EXPECT_FALSE(f.deck->isInSyncCall());

    // The master information only comes from an analysed track.
    f.deck->provideSyncInfo(sync);
    EXPECT_EQ(info.count, 0);
    ASSERT_TRUE(f.load(f.writeWav("tone.wav", makeSine(440.0, 1.0, 44100))));
    f.deck->provideSyncInfo(sync);
    EXPECT_EQ(info.count, 0);
    static_cast<DeckAudioTrackData*>(f.deck->trackData().get())->setAnalyzed(true);
    f.deck->provideSyncInfo(sync);
    EXPECT_EQ(info.count, 1);

    SyncEvents::TransportRunningChanged running(true);
    f.deck->eventManager().dispatchEvent(running);
    EXPECT_FALSE(f.deck->isPhaseStopped());
}
