// One audio callback through the device host with a client that does nothing, against a
// callback that only clears its outputs (the least any audio callback does). The difference is
// the host's own cost per device buffer: block time, sample-rate check, load statistics and, for
// buffers above 1024 frames, the split into pieces. The host runs its real start-up; its stream
// is stopped so that only the benchmark calls it. 2 input and 4 output channels.
#include "devices/zulClient.h"
#include "devices/zulCombinedDevice.h"
#include "devices/zulHost.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/tree/BrellixStateMap.h"

#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kInputs = 2;
constexpr int kOutputs = 4;

class EmptyClient : public zulClient
{
public:
    void process(zulDevice*, int, float* const*, int, float* const*, unsigned int) override {}
    void midiReceived(zulDevice*, int, const zulMidiMessage*) override {}
    bool setSampleRate(unsigned int) override { return true; }
};

// The baseline's callback: silence, nothing else.
class SilentCallback : public zulDeviceCallback
{
public:
    void processAudio(zulDevice*, int, float* const*, int outputCount, float* const* outputs,
                      unsigned int frames) override
    {
        for (int i = 0; i < outputCount; ++i)
            std::memset(outputs[i], 0, sizeof(float) * frames);
    }
    void midiReceived(zulDevice*, int, const zulMidiMessage*) override {}
};

struct Buffers
{
    explicit Buffers(unsigned int frames) : data((kInputs + kOutputs) * frames, 0.0f)
    {
        for (int i = 0; i < kInputs; ++i)
            inputs.push_back(data.data() + std::size_t(i) * frames);
        for (int i = 0; i < kOutputs; ++i)
            outputs.push_back(data.data() + std::size_t(kInputs + i) * frames);
    }
    std::vector<float> data;
    std::vector<float*> inputs;
    std::vector<float*> outputs;
};

void run(benchmark::State& state, zulDeviceCallback& callback)
{
    const unsigned int frames = unsigned(state.range(0));
    Buffers buffers(frames);
    for (auto _ : state) {
        callback.processAudio(nullptr, kInputs, buffers.inputs.data(), kOutputs,
                              buffers.outputs.data(), frames);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

void BM_HostCallback(benchmark::State& state)
{
    QTemporaryDir dir;
    zul::refptr<StateMap> map(new BrellixStateMap(new BrellixTranslatorFactory()));
    map->setIdleThread(QThread::currentThreadId());
    zul::refptr<zulHost> host = zul::make_ref<zulHost>(
        zulHost::Settings{{"UserDataDir", dir.path().toStdString()}}, map.get());
    host->init(QStringLiteral("1.0.0"));
    if (zulCombinedDevice* device = host->audioDevice())
        device->stop();
    EmptyClient client;
    host->setClient(&client);
    run(state, *host);
    host->setClient(nullptr);
}

void BM_HostCallback_baseline(benchmark::State& state)
{
    SilentCallback callback;
    run(state, callback);
}

} // namespace

BENCHMARK(BM_HostCallback)->Arg(256)->Arg(450)->Arg(1024)->Arg(4096);
BENCHMARK(BM_HostCallback_baseline)->Arg(256)->Arg(450)->Arg(1024)->Arg(4096);
