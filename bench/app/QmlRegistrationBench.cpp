// The registration of the QML module and the metatypes, which runs once per process before the
// first QML engine: its one run in this process (the target is 50 ms).
#include "app/BrellixQmlTypes.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

void BM_QmlRegistration(benchmark::State& state)
{
    static bool done = false;
    for (auto _ : state) {
        if (done) {
            state.SkipWithError("the registration runs once per process");
            break;
        }
        QElapsedTimer clock;
        clock.start();
        registerBrellixQmlTypes();
        registerLibraryMetaTypes();
        state.SetIterationTime(clock.nsecsElapsed() * 1e-9);
        done = true;
    }
}

} // namespace

BENCHMARK(BM_QmlRegistration)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
