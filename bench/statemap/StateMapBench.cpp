// Property tree hot paths: setting a value on a property with observers, and looking up an
// existing path, each against a plain baseline.
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "statemap/tree/Translator.h"
#include "statemap/tree/TranslatorFactory.h"

#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

class BenchKind : public Translator
{
public:
    explicit BenchKind(Property* owner) : Translator(owner) {}
    void toJson(QJsonObject&, State) override {}
    void fromJson(QJsonObject) override {}
};

class BenchFactory : public TranslatorFactory
{
public:
    Translator* createTranslator(Property* owner, int32_t type) override
    {
        return type >= 0 && type <= 27 && type != 22 ? new BenchKind(owner) : nullptr;
    }
};

class CountingObserver : public Property::Observer, public zul::refcounted
{
public:
    void stateChanged(Property*) override { calls.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<long> calls{0};
};

struct Tree
{
    Tree()
    {
        factory = new BenchFactory;
        map = new StateMap(factory.get());
        map->setIdleThread(QThread::currentThreadId());
    }
    zul::refptr<BenchFactory> factory;
    zul::refptr<StateMap> map;
};

std::vector<std::string> benchPaths(int count)
{
    std::vector<std::string> paths;
    paths.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        paths.push_back("/Didiro/Deck" + std::to_string(i % 4 + 1) + "/Control" +
                        std::to_string(i) + "/Value");
    return paths;
}

// Property::set(state, true) within a kind: store under the translator's lock, walk the observers.
void BM_PropertySet(benchmark::State& st)
{
    Tree tree;
    Property* p = tree.map->getProperty("/Didiro/Deck1/Tempo");
    const State values[2] = {State::createIntegerWithValue(1, 0, 10),
                             State::createIntegerWithValue(2, 0, 10)};
    p->set(values[0], true);
    std::vector<zul::refptr<CountingObserver>> observers;
    for (int i = 0; i < st.range(0); ++i) {
        observers.emplace_back(new CountingObserver);
        p->addObserver(observers.back().get());
    }
    size_t i = 0;
    for (auto _ : st) {
        p->set(values[i++ & 1], true);
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_PropertySet)->Arg(0)->Arg(1)->Arg(8);

// Baseline: an atomic value and a vector of std::function observers behind a mutex, copied per
// change as the property copies its observer list.
void BM_PropertySet_baseline(benchmark::State& st)
{
    std::atomic<int> value{0};
    std::mutex mutex;
    std::atomic<long> calls{0};
    std::vector<std::function<void()>> observers;
    for (int i = 0; i < st.range(0); ++i)
        observers.emplace_back([&calls] { calls.fetch_add(1, std::memory_order_relaxed); });
    int i = 0;
    for (auto _ : st) {
        value.store(i++ & 1, std::memory_order_release);
        std::vector<std::function<void()>> copy;
        {
            std::lock_guard<std::mutex> guard(mutex);
            copy = observers;
        }
        for (const auto& f : copy)
            f();
    }
    benchmark::DoNotOptimize(calls.load());
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_PropertySet_baseline)->Arg(0)->Arg(1)->Arg(8);

// Looking up existing paths in the state map (no lock on this path).
void BM_PathLookup(benchmark::State& st)
{
    Tree tree;
    const std::vector<std::string> paths = benchPaths(static_cast<int>(st.range(0)));
    for (const std::string& path : paths)
        tree.map->getProperty(path);
    size_t i = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(tree.map->getProperty(paths[i]));
        i = (i + 1) % paths.size();
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_PathLookup)->Arg(1000)->Arg(10000);

// Baseline: an unguarded std::unordered_map with the same keys.
void BM_PathLookup_baseline(benchmark::State& st)
{
    Tree tree;
    const std::vector<std::string> paths = benchPaths(static_cast<int>(st.range(0)));
    std::unordered_map<std::string, zul::refptr<Property>> table;
    for (const std::string& path : paths)
        table.emplace(path, zul::refptr<Property>(tree.map->getProperty(path)));
    size_t i = 0;
    for (auto _ : st) {
        auto it = table.find(paths[i]);
        benchmark::DoNotOptimize(it == table.end() ? nullptr : it->second.get());
        i = (i + 1) % paths.size();
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_PathLookup_baseline)->Arg(1000)->Arg(10000);

} // namespace
