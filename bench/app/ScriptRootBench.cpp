// What the user interface's bindings pay for a property by path: the script root's cached
// getProperty (one wrapper per property) against the state map's own look-up of the same paths.
#include "app/BrellixScriptRoot.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/State.h"

#include <QString>
#include <QThread>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A map with a deck's worth of properties per deck and the paths the skin asks for.
struct ScriptRootBenchMap
{
    ScriptRootBenchMap()
    {
        map->setIdleThread(QThread::currentThreadId());
        for (int deck = 1; deck <= 4; ++deck) {
            for (int i = 0; i < 250; ++i) {
                const QString path = QStringLiteral("/Didiro/Deck%1/Control%2").arg(deck).arg(i);
                map->getProperty(path.toStdString())->setState(State::makeString(path));
                paths.push_back(path);
            }
        }
    }
    zul::refptr<TranslatorFactory> factory{new BrellixTranslatorFactory};
    zul::refptr<StateMap> map{new BrellixStateMap(factory.get())};
    std::vector<QString> paths;
};

void BM_ScriptRootGetProperty(benchmark::State& state)
{
    ScriptRootBenchMap fixture;
    zul::refptr<BrellixScriptRoot> root(new BrellixScriptRoot(fixture.map.get(), nullptr, nullptr));
    for (const QString& path : fixture.paths)
        root->getProperty(path);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(root->getProperty(fixture.paths[i]));
        i = (i + 1) % fixture.paths.size();
    }
}

// The state map's look-up of the same QML path text.
void BM_ScriptRootGetProperty_baseline(benchmark::State& state)
{
    ScriptRootBenchMap fixture;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.map->getProperty(fixture.paths[i].toStdString()));
        i = (i + 1) % fixture.paths.size();
    }
}

} // namespace

BENCHMARK(BM_ScriptRootGetProperty);
BENCHMARK(BM_ScriptRootGetProperty_baseline);
