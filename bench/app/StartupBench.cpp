// Start-up of the player program as a process on the offscreen platform, each run under a fresh
// data root: from the process start to the end of the start-up sequence (the skin's user
// interface loaded) and to the first idle tick. The baseline is the same process start that only
// prints the version, so the ratio shows what the start-up sequence itself costs.
#ifdef QB24_BINARY

#include "testsupport/TempDir.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>

#include <benchmark/benchmark.h>

namespace {

constexpr int kTimeoutMs = 60000;

// Starts QB24 with `arguments`, returns the seconds until `line` appears in its error output (or,
// with an empty line, until it ends). The program quits by itself after its first idle tick.
double secondsUntil(const QString& line, const QStringList& arguments, benchmark::State& state)
{
    const qbtest::TempDir root;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QB24_ROOT"), root.path());
    env.insert(QStringLiteral("QB24_INSTANCE_KEY"),
               QStringLiteral("QB24.bench.") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zul.brellix.info=true"));
    env.insert(QStringLiteral("QB24_QUIT_AFTER_START"), QStringLiteral("Poweroff"));
    env.insert(QStringLiteral("QB24_NETWORK_OFF"), QStringLiteral("1"));

    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(QB24_BINARY), arguments);
    process.setReadChannel(QProcess::StandardError);
    double seconds = -1.0;
    if (line.isEmpty()) {
        if (process.waitForFinished(kTimeoutMs))
            seconds = clock.nsecsElapsed() * 1e-9;
    } else {
        QString errors;
        while (!errors.contains(line) && process.waitForReadyRead(kTimeoutMs))
            errors += QString::fromUtf8(process.readAllStandardError());
        if (errors.contains(line))
            seconds = clock.nsecsElapsed() * 1e-9;
    }
    process.waitForFinished(kTimeoutMs);
    if (seconds < 0)
        state.SkipWithError("QB24 did not get there");
    return seconds;
}

void BM_StartupToSkinLoaded(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(secondsUntil(QStringLiteral("Start-up complete"), {}, state));
}

void BM_StartupToFirstIdleTick(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(secondsUntil(QStringLiteral("First idle tick"), {}, state));
}

void versionRun(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(secondsUntil(QString(), {QStringLiteral("-v")}, state));
}

void BM_StartupToSkinLoaded_baseline(benchmark::State& state)
{
    versionRun(state);
}

void BM_StartupToFirstIdleTick_baseline(benchmark::State& state)
{
    versionRun(state);
}

} // namespace

BENCHMARK(BM_StartupToSkinLoaded)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartupToSkinLoaded_baseline)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_StartupToFirstIdleTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartupToFirstIdleTick_baseline)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

#endif // QB24_BINARY
