// The zone and preview players per 256-frame block at 48 kHz over the benchmark track's streaming
// buffer: a zone block during a crossfade (two tracks read and mixed) and a preview block (one
// track), each against the plain interpolated read of the same frames from the same kind of
// source (one read per frame and track, nothing else). The positions stay within the decoded
// start of the track, so both sides read decoded audio.
#include "didiro/events/EventManager.h"
#include "didiro/events/PlayerEvents.h"
#include "didiro/players/SimplePlayer.h"
#include "didiro/players/ZonePlayer.h"
#include "didiro/readers/zulFileFormats.h"
#include "didiro/stream/DirectAccessSource.h"
#include "didiro/yqStreamInfo.h"
#include "network/files/zulFileFactory.h"

#include "bench/BenchTrack.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

namespace {

// Positions cycle through the first seconds, which stay decoded.
constexpr double kPlayerWrap = 4.0 * benchtrack::kRate;

void waitDecoded(PlayerDirectAccessSource& source)
{
    for (int64_t frame = 0; frame < int64_t(kPlayerWrap) + benchtrack::kBlock; frame += 4096) {
        while (!source.isAvailable(frame))
            std::this_thread::yield();
    }
}

struct PlayerRig
{
    PlayerRig()
    {
        info.setSampleRate(float(benchtrack::kRate));
        info.setBlockSize(benchtrack::kBlock);
        info.setOutputChannelCount(2);
    }
    template <class Player>
    zul::refptr<Player> make()
    {
        zul::refptr<Player> player(new Player(events));
        player->setStreamInfo(&info);
        player->reserve(benchtrack::kBlock);
        PlayerEvents::Load load(zulFileFormats::createReader(*files, benchtrack::track().path));
        events->sendEvent(load, EventManager::Registry::Completion);
        waitDecoded(player->currentTrack().source());
        return player;
    }

    std::shared_ptr<zulFileFactory> files = std::make_shared<zulFileFactory>();
    std::shared_ptr<EventManager> events = std::make_shared<EventManager>();
    yqStreamInfo info;
    float left[benchtrack::kBlock] = {};
    float right[benchtrack::kBlock] = {};
    float* out[2] = {left, right};
};

void BM_ZoneCrossfadeBlock(benchmark::State& state)
{
    PlayerRig rig;
    zul::refptr<ZonePlayer> player = rig.make<ZonePlayer>();
    ZonePlayerEvents::LoadIdleTrack next(
        zulFileFormats::createReader(*rig.files, benchtrack::track().path));
    rig.events->sendEvent(next, EventManager::Registry::Completion);
    waitDecoded(player->idleTrack().source());
    // A crossfade that outlasts the benchmark.
    player->setCrossfadeSamples(0x7FFFFFFFu);
    PlayerEvents::PlayPause play;
    rig.events->dispatchEvent(play);
    player->process(0, nullptr, 2, rig.out, benchtrack::kBlock, nullptr, 0); // the fade-in
    ZonePlayerEvents::TriggerCrossfade crossfade;
    rig.events->dispatchEvent(crossfade);
    for (auto _ : state) {
        player->process(0, nullptr, 2, rig.out, benchtrack::kBlock, nullptr, 0);
        benchmark::DoNotOptimize(rig.left);
        if (player->position() > kPlayerWrap) {
            player->setPosition(0.0);
            player->idleTrack().setPosition(0.0);
        }
    }
    state.SetItemsProcessed(state.iterations() * benchtrack::kBlock);
}
BENCHMARK(BM_ZoneCrossfadeBlock)->Unit(benchmark::kMicrosecond);

void BM_ZoneCrossfadeBlock_baseline(benchmark::State& state)
{
    PlayerRig rig;
    PlayerDirectAccessSource first(
        zulFileFormats::createReader(*rig.files, benchtrack::track().path));
    PlayerDirectAccessSource second(
        zulFileFormats::createReader(*rig.files, benchtrack::track().path));
    waitDecoded(first);
    waitDecoded(second);
    double position = 0.0;
    float frame[2];
    for (auto _ : state) {
        for (int i = 0; i < benchtrack::kBlock; ++i) {
            first.readInterpolatedFrame(position + i, 2, frame);
            rig.left[i] = frame[0];
            second.readInterpolatedFrame(position + i, 2, frame);
            rig.right[i] = frame[1];
        }
        benchmark::DoNotOptimize(rig.left);
        benchmark::DoNotOptimize(rig.right);
        position += benchtrack::kBlock;
        if (position > kPlayerWrap)
            position = 0.0;
    }
    state.SetItemsProcessed(state.iterations() * benchtrack::kBlock);
}
BENCHMARK(BM_ZoneCrossfadeBlock_baseline)->Unit(benchmark::kMicrosecond);

void BM_PreviewBlock(benchmark::State& state)
{
    PlayerRig rig;
    zul::refptr<SimplePlayer> player = rig.make<SimplePlayer>();
    PlayerEvents::PlayPause play;
    rig.events->dispatchEvent(play);
    player->process(0, nullptr, 2, rig.out, benchtrack::kBlock, nullptr, 0); // the fade-in
    for (auto _ : state) {
        player->process(0, nullptr, 2, rig.out, benchtrack::kBlock, nullptr, 0);
        benchmark::DoNotOptimize(rig.left);
        if (player->position() > kPlayerWrap)
            player->setPosition(0.0);
    }
    state.SetItemsProcessed(state.iterations() * benchtrack::kBlock);
}
BENCHMARK(BM_PreviewBlock)->Unit(benchmark::kMicrosecond);

void BM_PreviewBlock_baseline(benchmark::State& state)
{
    PlayerRig rig;
    PlayerDirectAccessSource source(
        zulFileFormats::createReader(*rig.files, benchtrack::track().path));
    waitDecoded(source);
    double position = 0.0;
    float frame[2];
    for (auto _ : state) {
        for (int i = 0; i < benchtrack::kBlock; ++i) {
            source.readInterpolatedFrame(position + i, 2, frame);
            rig.left[i] = frame[0];
            rig.right[i] = frame[1];
        }
        benchmark::DoNotOptimize(rig.left);
        position += benchtrack::kBlock;
        if (position > kPlayerWrap)
            position = 0.0;
    }
    state.SetItemsProcessed(state.iterations() * benchtrack::kBlock);
}
BENCHMARK(BM_PreviewBlock_baseline)->Unit(benchmark::kMicrosecond);

} // namespace
