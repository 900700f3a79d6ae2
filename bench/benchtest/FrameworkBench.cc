// Benchmarks of the framework's hot paths against their plain baselines: a notification sent to
// 1, 10 and 100 clients against juce::ListenerList holding a counted reference per listener;
// posts from a worker against a mutexed std::deque, also with 10^5 posts pending; counted
// pointers against std::shared_ptr; pooled parameter objects against plain new.
#include "ControlBase/MouseButtonParam.h"
#include "Notification/NotificationClient.h"
#include "Notification/NotificationDistributor.h"
#include "Notification/NotificationQueue.h"
#include "ObjectBase/RCPtr.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using NX::RCPtr;

class CountingClient : public NX::LNotificationClient
{
public:
    NX::NotificationHandlerResultCode
    HandleNotification(const RCPtr<NX::LNotificationDistributor>&,
                       const NX::ConstRCPtr<NX::LNotification>&) override
    {
        benchmark::DoNotOptimize(++count);
        return 1;
    }
    int64_t count = 0;
};

void BM_SendNotification(benchmark::State& state)
{
    RCPtr<NX::LNotificationDistributor> distributor(new NX::LNotificationDistributor);
    std::vector<RCPtr<CountingClient>> clients;
    for (int64_t i = 0; i < state.range(0); ++i) {
        clients.emplace_back(new CountingClient);
        clients.back()->RegisterNotification(distributor, "NID_BENCH_SEND");
    }
    // A sent notification is not consumed: the same one goes out every time, as the same
    // message object does in the baseline.
    const NX::ConstRCPtr<NX::LNotification> notification(
        NX::LNotification::Create("NID_BENCH_SEND"));
    for (auto _ : state)
        distributor->SendNotification(notification);
    for (auto& client : clients)
        client->UnregisterAll();
}
BENCHMARK(BM_SendNotification)->Arg(1)->Arg(10)->Arg(100);

// The same fan-out through juce::ListenerList, each listener held by a counted reference while it
// is called.
struct JuceMessage : juce::ReferenceCountedObject
{
};

struct JuceListener : juce::ReferenceCountedObject
{
    void Notify(const JuceMessage*) { benchmark::DoNotOptimize(++count); }
    int64_t count = 0;
};

void BM_SendNotification_baseline(benchmark::State& state)
{
    juce::ListenerList<JuceListener> listeners;
    std::vector<juce::ReferenceCountedObjectPtr<JuceListener>> held;
    for (int64_t i = 0; i < state.range(0); ++i) {
        held.emplace_back(new JuceListener);
        listeners.add(held.back().get());
    }
    const juce::ReferenceCountedObjectPtr<JuceMessage> message(new JuceMessage);
    for (auto _ : state) {
        listeners.call([&](JuceListener& l) {
            juce::ReferenceCountedObjectPtr<JuceListener> keep(&l);
            l.Notify(message.get());
        });
    }
}
BENCHMARK(BM_SendNotification_baseline)->Arg(1)->Arg(10)->Arg(100);

// 10^4 posts from a worker thread, then one processing pass on this thread. With a second
// argument that many posts are pending before the measured ones.
void BM_PostFromWorker(benchmark::State& state)
{
    RCPtr<NX::LNotificationDistributor> distributor(new NX::LNotificationDistributor);
    RCPtr<NX::LNotificationQueue> queue(new NX::LNotificationQueue);
    queue->AttachDistributor(distributor);
    RCPtr<CountingClient> client(new CountingClient);
    client->RegisterNotification(distributor, "NID_BENCH_POST");
    NX::LNotification::SetPooling(true);
    const int64_t posts = state.range(0);
    const int64_t pending = state.range(1);
    for (auto _ : state) {
        state.PauseTiming();
        for (int64_t i = 0; i < pending; ++i)
            queue->PostNotification(NX::LNotification::Create("NID_BENCH_POST"));
        state.ResumeTiming();
        std::thread worker([&] {
            for (int64_t i = 0; i < posts; ++i)
                queue->PostNotification(NX::LNotification::Create("NID_BENCH_POST"));
        });
        worker.join();
        state.PauseTiming();
        queue->ProcessQueue(false);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * posts);
    client->UnregisterAll();
    queue->Detach();
    NX::LNotification::SetPooling(false);
}
BENCHMARK(BM_PostFromWorker)
    ->Args({10000, 0})
    ->Args({10000, 100000})
    ->Unit(benchmark::kMicrosecond);

void BM_PostFromWorker_baseline(benchmark::State& state)
{
    std::mutex mutex;
    std::deque<std::shared_ptr<int>> queue;
    const int64_t posts = state.range(0);
    const int64_t pending = state.range(1);
    for (auto _ : state) {
        state.PauseTiming();
        for (int64_t i = 0; i < pending; ++i)
            queue.push_back(std::make_shared<int>(1));
        state.ResumeTiming();
        std::thread worker([&] {
            for (int64_t i = 0; i < posts; ++i) {
                std::lock_guard<std::mutex> lock(mutex);
                queue.push_back(std::make_shared<int>(1));
            }
        });
        worker.join();
        state.PauseTiming();
        queue.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * posts);
}
BENCHMARK(BM_PostFromWorker_baseline)
    ->Args({10000, 0})
    ->Args({10000, 100000})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

struct Counted : NX::LRefCountedObject
{
    int value = 1;
};

void BM_RCPtrCopy(benchmark::State& state)
{
    RCPtr<Counted> source(new Counted);
    for (auto _ : state) {
        RCPtr<Counted> copy(source);
        benchmark::DoNotOptimize(copy->value);
    }
}
BENCHMARK(BM_RCPtrCopy);

void BM_RCPtrCopy_baseline(benchmark::State& state)
{
    std::shared_ptr<Counted> source = std::make_shared<Counted>();
    for (auto _ : state) {
        std::shared_ptr<Counted> copy(source);
        benchmark::DoNotOptimize(copy->value);
    }
}
BENCHMARK(BM_RCPtrCopy_baseline);

// A mouse event's parameter object made and released, from its recycling pool.
void BM_PooledParam(benchmark::State& state)
{
    for (auto _ : state) {
        RCPtr<NX::LMouseButtonParam> param(new NX::LMouseButtonParam(1, 10, 20));
        benchmark::DoNotOptimize(param->x);
    }
}
BENCHMARK(BM_PooledParam);

struct PlainParam
{
    int32_t button = 1, x = 10, y = 20;
    uint32_t modifiers = 0;
};

void BM_PooledParam_baseline(benchmark::State& state)
{
    for (auto _ : state) {
        std::unique_ptr<PlainParam> param(new PlainParam);
        benchmark::DoNotOptimize(param->x);
    }
}
BENCHMARK(BM_PooledParam_baseline);

} // namespace

BENCHMARK_MAIN();
