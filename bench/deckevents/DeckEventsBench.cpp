// Deck events and the position-modifier stack per audio block: posting, dispatching and
// completing 1, 16 and 256 events; the stack with the playback and seek modifiers stepping a
// 256-frame block against a plain read of the same frames (the _baseline).
#include "didiro/events/EventManager.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PlaybackModifier.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/StackEvents.h"
#include "didiro/events/tests/DeckEventsTestSupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Sink
{
    double sum = 0.0;
    void onTempo(PlaybackEvents::TempoChange& e) { sum += e.value; }
};

// One block: the controls post, the audio side dispatches, the idle side completes.
void BM_DeckEventCycle(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    EventManager events;
    Sink sink;
    events.addHandler(&sink, &Sink::onTempo);
    for (auto _ : state) {
        for (int i = 0; i < count; ++i)
            events.postEvent(new PlaybackEvents::TempoChange(120.0));
        events.tryProcessEvents();
        events.processEvents();
    }
    benchmark::DoNotOptimize(sink.sum);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DeckEventCycle)->Arg(1)->Arg(16)->Arg(256);

// The audio side alone: dispatching the events queued for one block.
void BM_DeckEventDispatch(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    EventManager events;
    Sink sink;
    events.addHandler(&sink, &Sink::onTempo);
    for (auto _ : state) {
        state.PauseTiming();
        events.processEvents();
        for (int i = 0; i < count; ++i)
            events.postEvent(new PlaybackEvents::TempoChange(120.0));
        state.ResumeTiming();
        events.tryProcessEvents();
    }
    events.processEvents();
    benchmark::DoNotOptimize(sink.sum);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DeckEventDispatch)->Arg(1)->Arg(16)->Arg(256);

constexpr int BlockFrames = 256;
constexpr double TrackFrames = 600.0 * 44100.0;

void BM_ModifierStackBlock(benchmark::State& state)
{
    auto reader = std::make_shared<deckevents_test::ScriptedBeatReader>(TrackFrames);
    zul::refptr<PositionModifierStack> stack = zul::make_ref<PositionModifierStack>(0, 2);
    stack->setSampleRate(44100.0);
    StackEvents::Start start;
    start.beatGrid = deckevents_test::makeGrid(120.0, 44100.0, TrackFrames);
    start.reader = reader;
    stack->eventManager().dispatchEvent(start);
    PlaybackEvents::Play play(true);
    stack->eventManager().dispatchEvent(play);
    float out[2];
    for (auto _ : state) {
        stack->eventManager().tryProcessEvents();
        stack->beginBlock();
        for (int i = 0; i < BlockFrames; ++i) {
            stack->processFrame();
            reader->readFrame(stack->position(), 2, out);
        }
        stack->endBlock();
        if (stack->position() > 1000.0)
            stack->relativeJump(-stack->position(), *stack->playbackModifier());
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * BlockFrames);
}
BENCHMARK(BM_ModifierStackBlock);

void BM_ModifierStackBlock_baseline(benchmark::State& state)
{
    // Read through the reader interface, as the deck reads.
    std::shared_ptr<BeatAudioReaderBase> reader =
        std::make_shared<deckevents_test::ScriptedBeatReader>(TrackFrames);
    reader->setBeatGrid(deckevents_test::makeGrid(120.0, 44100.0, TrackFrames));
    const double increment = 120.0 / 60.0 / 44100.0;
    double position = 0.0;
    float out[2];
    for (auto _ : state) {
        for (int i = 0; i < BlockFrames; ++i) {
            position += increment;
            reader->readFrame(position, 2, out);
        }
        if (position > 1000.0)
            position = 0.0;
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(position);
    }
    state.SetItemsProcessed(state.iterations() * BlockFrames);
}
BENCHMARK(BM_ModifierStackBlock_baseline);

} // namespace
