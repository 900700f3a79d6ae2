// Mapping a unit path under the root prefix, against building the same string by hand.
#include "platform/PlatformPaths.h"

#include <benchmark/benchmark.h>

static void BM_MapUnitPath(benchmark::State& state)
{
    platform::PlatformPaths::setRoot(QStringLiteral("/tmp/qb24-bench-root"));
    const QString path = QStringLiteral("/media/wm55-internal/logging.ini");
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::PlatformPaths::map(path));
    platform::PlatformPaths::setRoot(QString());
}
BENCHMARK(BM_MapUnitPath);

static void BM_MapUnitPath_baseline(benchmark::State& state)
{
    const QString root = QStringLiteral("/tmp/qb24-bench-root");
    const QString path = QStringLiteral("/media/wm55-internal/logging.ini");
    for (auto _ : state)
        benchmark::DoNotOptimize(root + path);
}
BENCHMARK(BM_MapUnitPath_baseline);
