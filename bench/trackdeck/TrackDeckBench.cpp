// Four track decks playing with key lock at speed 1.25, 48 kHz output in 256-frame blocks: one
// iteration is one audio block of all four decks (TrackDeck::process: events, the modifier stack,
// the beat reader through the time-stretching fader and its Rubber Band stretcher, the streaming
// buffer, the DC filter and the position records). Reported: the mean block time, the 50th, 99th
// and 99.9th percentiles ("p50_us"...) and each as a share of the 5333 us block period
// ("p50_of_period"...), and the count of blocks over the period ("over_period" of "blocks"). The
// baseline is four Rubber Band stretchers with the same options doing their own process() and
// retrieve() on the same audio, block by block.
#include "didiro/deck/TrackDeck.h"
#include "didiro/deck/TrackDeckControlLoadWorker.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/JumpEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/CueData.h"
#include "didiro/trackdata/ITrackData.h"
#include "didiro/trackdata/ITrackDataFactory.h"
#include "didiro/trackdata/LoopData.h"
#include "didiro/trackdata/tests/FileTrackData.h"
#include "didiro/trackdata/WaveformData.h"
#include "didiro/yqStreamInfo.h"
#include "network/files/zulFileFactory.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/tree/BrellixStateMap.h"

#include "bench/BenchTrack.h"
#include "testsupport/TempDir.h"
#include "testsupport/WavFile.h"

#include "didiro/stream/RubberBandStretcherKit.h"

#include <rubberband/RubberBandStretcher.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace benchtrack;

namespace {

constexpr int kDecks = 4;
constexpr double kPeriodUs = 1e6 * kBlock / kRate;

// Block-time percentiles in microseconds and as shares of the block period, and the blocks that
// took longer than the period.
void reportPercentiles(benchmark::State& state, std::vector<double>& times)
{
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    auto at = [&](double share) {
        const size_t rank = size_t(std::ceil(double(times.size()) * share));
        return times[std::min(times.size() - 1, rank > 0 ? rank - 1 : 0)];
    };
    const struct
    {
        const char* name;
        double share;
    } percentiles[] = {{"p50", 0.5}, {"p99", 0.99}, {"p999", 0.999}};
    for (const auto& p : percentiles) {
        const double us = at(p.share);
        state.counters[std::string(p.name) + "_us"] = us;
        state.counters[std::string(p.name) + "_of_period"] = us / kPeriodUs;
    }
    const auto over =
        std::count_if(times.begin(), times.end(), [](double t) { return t > kPeriodUs; });
    state.counters["blocks"] = double(times.size());
    state.counters["over_period"] = double(over);
}

void BM_TrackDeckFourDecksKeyLock(benchmark::State& state)
{
    zul::refptr<TranslatorFactory> translators(new BrellixTranslatorFactory);
    zul::refptr<StateMap> map(new BrellixStateMap(translators.get()));
    auto files = std::make_shared<zulFileFactory>();
    TrackDeckControlLoadWorker worker{zul::refptr<ITrackDataFactory>()};
    worker.setTimeStretchingDisabledQuery([] { return false; });
    yqStreamInfo info;
    info.setSampleRate(float(kRate));
    info.setBlockSize(kBlock);

    std::vector<zul::refptr<TrackDeck>> decks;
    for (int d = 0; d < kDecks; ++d) {
        auto deck = zul::make_ref<TrackDeck>(d, nullptr, map.get(), nullptr, unsigned(kDecks));
        deck->setStreamInfo(&info);
        zul::refptr<ITrackData> data = zul::make_ref<FileTrackData>(track().path, files);
        const auto prototype = data->createAudioReader(true);
        data->setBeatGrid(BeatGrid::createForTrack(kRate, double(prototype->lengthInFrames())),
                          true);
        if (!worker.buildReaderChain(deck, data)) {
            state.SkipWithError("the reader chain could not be built");
            return;
        }
        decks.push_back(deck);
    }
    std::vector<float> left(kBlock), right(kBlock);
    float* channels[2] = {left.data(), right.data()};
    for (auto& deck : decks) {
        deck->process(nullptr, 2, channels, 0); // installs the track
        deck->idle();
        TrackDeck::Source& source = deck->source();
        for (int64_t frame = 0; frame < source.lengthInFrames(); frame += 44100) {
            while (!source.isAvailable(frame))
                std::this_thread::yield();
        }
        deck->eventManager().postEvent(new TimeStretchingEvents::KeyLockActive(true));
        deck->eventManager().postEvent(new PlaybackEvents::TempoChange(120.0 * kSpeed));
        deck->eventManager().postEvent(new PlaybackEvents::Play);
    }
    // A second of start-up: fades and the stretchers' priming.
    for (int i = 0; i < kRate / kBlock; ++i) {
        for (auto& deck : decks)
            deck->process(nullptr, 2, channels, kBlock);
    }

    const double wrapBeat = (kSeconds - 5) * 2.0; // 120 BPM
    std::vector<double> times;
    times.reserve(1 << 16);
    int blocks = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        for (auto& deck : decks) {
            deck->process(nullptr, 2, channels, kBlock);
            benchmark::DoNotOptimize(left.data());
        }
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
        // The idle side, as the didiro runs it between blocks: completions every ~35 ms.
        if (++blocks % 7 == 0) {
            state.PauseTiming();
            for (auto& deck : decks) {
                deck->idle();
                if (deck->stack().position() > wrapBeat)
                    deck->eventManager().postEvent(new JumpEvents::Jump(4.0));
            }
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * kBlock * kDecks);
    reportPercentiles(state, times);
    for (auto& deck : decks)
        deck->idle();
}
BENCHMARK(BM_TrackDeckFourDecksKeyLock)->Unit(benchmark::kMicrosecond)->MinTime(5.0);

void BM_TrackDeckFourDecksKeyLock_baseline(benchmark::State& state)
{
    using RB = RubberBand::RubberBandStretcher;
    const qbtest::WavData& data = track().data;
    const int64_t frames = data.frames();
    std::vector<float> left(static_cast<size_t>(frames));
    std::vector<float> right(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i) {
        left[size_t(i)] = data.samples[size_t(2 * i)];
        right[size_t(i)] = data.samples[size_t(2 * i + 1)];
    }
    struct Deck
    {
        std::unique_ptr<RB> stretcher;
        int64_t position = 0;
    };
    std::vector<Deck> decks(kDecks);
    for (Deck& deck : decks) {
        deck.stretcher = std::make_unique<RB>(kRate, 2, RubberBandStretcherKit::engineOptions(),
                                              1.0 / kSpeed, 1.0);
        deck.stretcher->setMaxProcessSize(4096);
        deck.position = 0;
    }
    std::vector<float> outLeft(static_cast<size_t>(kBlock));
    std::vector<float> outRight(static_cast<size_t>(kBlock));
    float* output[2] = {outLeft.data(), outRight.data()};
    auto block = [&](Deck& deck) {
        RB& stretcher = *deck.stretcher;
        while (stretcher.available() < kBlock) {
            const int64_t n = std::max<int64_t>(
                std::min<int64_t>(int64_t(stretcher.getSamplesRequired()), 4096), 1);
            if (deck.position + n >= frames - kRate)
                deck.position = 0;
            const float* input[2] = {left.data() + deck.position, right.data() + deck.position};
            stretcher.process(input, size_t(n), false);
            deck.position += n;
        }
        stretcher.retrieve(output, kBlock);
    };
    for (int i = 0; i < kRate / kBlock; ++i) {
        for (Deck& deck : decks)
            block(deck);
    }
    std::vector<double> times;
    times.reserve(1 << 16);
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        for (Deck& deck : decks) {
            block(deck);
            benchmark::DoNotOptimize(outLeft.data());
        }
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
    }
    state.SetItemsProcessed(state.iterations() * kBlock * kDecks);
    reportPercentiles(state, times);
}
BENCHMARK(BM_TrackDeckFourDecksKeyLock_baseline)->Unit(benchmark::kMicrosecond)->MinTime(5.0);

} // namespace
