// Saving and loading a state file of 10,000 properties (100 nodes of 100 properties, half numbers,
// half texts). Loading is the start-up flow: read the file, attach it to a fresh map, build the
// nodes, whose properties take the saved values as they are created. Its baseline builds the same
// nodes without a file.
#include "statemap/io/StateDeSerializer.h"
#include "statemap/io/StateSerializer.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/StateNode.h"

#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kNodes = 100;
constexpr int kPropertiesPerNode = 100;

zul::refptr<StateMap> makeMap()
{
    zul::refptr<StateMap> map(new BrellixStateMap(new BrellixTranslatorFactory()));
    map->setIdleThread(QThread::currentThreadId());
    return map;
}

// Builds /Bench/Node<i>/P<j>; `seed` varies the values.
std::vector<zul::refptr<StateNode>> buildTree(StateMap* map, int seed)
{
    std::vector<zul::refptr<StateNode>> nodes;
    auto root = zul::make_ref<StateNode>(nullptr, "Bench", map, 0);
    nodes.push_back(root);
    for (int i = 0; i < kNodes; ++i) {
        auto node = zul::make_ref<StateNode>(root.get(), "Node" + std::to_string(i), map,
                                             StateNode::AddToParent);
        for (int j = 0; j < kPropertiesPerNode; ++j) {
            const std::string name = "P" + std::to_string(j);
            if (j % 2 == 0)
                node->createProperty(name,
                                     State::createIntegerWithValue(seed + i + j, -100000, 100000),
                                     StateNode::Persistent);
            else
                node->createProperty(name,
                                     State::makeString("text " + std::to_string(seed + i * j)),
                                     StateNode::Persistent);
        }
        nodes.push_back(node);
    }
    return nodes;
}

void StateFileSave(benchmark::State& state)
{
    QTemporaryDir dir;
    zul::refptr<StateMap> map = makeMap();
    const auto nodes = buildTree(map.get(), 7);
    StateSerializer writer(map, nullptr);
    const QString file = dir.filePath("bench.json");
    for (auto _ : state) {
        if (!writer.writeFile(file, {"/Bench/"}, "1.0"))
            state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * kNodes * kPropertiesPerNode);
}
BENCHMARK(StateFileSave)->Unit(benchmark::kMillisecond);

void StateFileLoad(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("bench.json");
    {
        zul::refptr<StateMap> map = makeMap();
        const auto nodes = buildTree(map.get(), 7);
        StateSerializer(map, nullptr).writeFile(file, {"/Bench/"}, "1.0");
    }
    for (auto _ : state) {
        zul::refptr<StateMap> map = makeMap();
        auto reader = zul::make_ref<StateDeSerializer>(map, QStringLiteral("1.0"));
        if (!reader->setDocument(reader->readJsonFile(file)))
            state.SkipWithError("read failed");
        map->setDeSerializer(reader);
        const auto nodes = buildTree(map.get(), 0);
        reader->reset();
        benchmark::DoNotOptimize(nodes.data());
    }
    state.SetItemsProcessed(state.iterations() * kNodes * kPropertiesPerNode);
}
BENCHMARK(StateFileLoad)->Unit(benchmark::kMillisecond);

void StateFileLoad_baseline(benchmark::State& state)
{
    for (auto _ : state) {
        zul::refptr<StateMap> map = makeMap();
        const auto nodes = buildTree(map.get(), 0);
        benchmark::DoNotOptimize(nodes.data());
    }
    state.SetItemsProcessed(state.iterations() * kNodes * kPropertiesPerNode);
}
BENCHMARK(StateFileLoad_baseline)->Unit(benchmark::kMillisecond);

} // namespace
