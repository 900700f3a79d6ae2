// Two units on one machine: the program twice, each in a network namespace of its own joined by a
// veth pair, both on one JACK dummy server; one JACK client records the first output of each in
// the same cycles. Unit A's deck plays 120 BPM clicks as sync master, unit B's deck plays 126 BPM
// clicks synced to it over the network. Figures: the time until B, once started, lists A; the
// phase error of B's clicks against A's (p50, p99, in samples and ms) over 60 s; the drift of that
// error per minute; the time B's tempo takes to follow a change of A's. Needs root (namespaces);
// otherwise skipped with the reason.
#ifdef QB24_BINARY

#include "testsupport/JackCapture.h"
#include "testsupport/JackServer.h"
#include "testsupport/NetworkNamespacePair.h"
#include "testsupport/NetworkUnitProcess.h"
#include "testsupport/SignalAnalysis.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace twounitsbench {

constexpr int kRate = 48000;
constexpr int kTimeoutMs = 60000;

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

// Polls until `done` or the time limit; false on time out.
template <typename Condition>
bool pollUntil(Condition done, int timeoutMs = kTimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
    }
    return true;
}

void BM_TwoUnitsPhaseOverTheNetwork(benchmark::State& state)
{
    for (auto _ : state) {
        qbtest::NetworkNamespacePair pair;
        if (!pair.isReady()) {
            state.SkipWithError(("no network namespaces: " + pair.error()).toUtf8().constData());
            return;
        }
        qbtest::JackServer server;
        if (!server.start(kRate, 256, 4, 2)) {
            state.SkipWithError("the JACK dummy server did not start");
            return;
        }
        const QString program = QStringLiteral(QB24_BINARY);
        qbtest::NetworkUnitProcess a(program, pair, 0, server.name(), kTimeoutMs);
        if (!a.isStarted() ||
            !a.player().waitForLog(QStringLiteral("The didiro renders the audio blocks"))) {
            state.SkipWithError("unit A did not start");
            return;
        }
        const QString idA = a.text(QStringLiteral("/Network/NetworkId"));
        QElapsedTimer sinceStart;
        sinceStart.start();
        qbtest::NetworkUnitProcess b(program, pair, 1, server.name(), kTimeoutMs);
        const double startUpSeconds = sinceStart.nsecsElapsed() * 1e-9;
        if (!b.isStarted() ||
            !b.player().waitForValue(QStringLiteral("/Didiro/BeatInfoSenderControl/") + idA +
                                         QStringLiteral("/Id"),
                                     QStringLiteral("string"))) {
            state.SkipWithError("unit B did not start or did not list A");
            return;
        }
        const double listedSeconds = sinceStart.nsecsElapsed() * 1e-9;
        b.player().waitForLog(QStringLiteral("The didiro renders the audio blocks"));

        const QString play = QStringLiteral("/Didiro/Deck1/Play");
        const QString sync = QStringLiteral("/Didiro/Deck1/Sync");
        const QString bpm = QStringLiteral("/Didiro/Deck1/CurrentBPM");
        if (!a.loadClicks(120.0, 0.0, kRate, 240.0) || !b.loadClicks(126.0, 0.16, kRate, 240.0) ||
            !a.setOn(play, true) || !a.press(sync) ||
            !a.player().waitForValue(QStringLiteral("/Didiro/Sync/Network/MasterStatus"),
                                     QStringLiteral("\"state\":true")) ||
            !b.press(sync) || !b.setOn(play, true) ||
            !pollUntil([&] { return std::abs(b.number(bpm) - a.number(bpm)) < 0.01; })) {
            state.SkipWithError("the decks did not play in one tempo");
            return;
        }

        // The first output of each program: "outport 0" of A (the plain client name, it started
        // first), then of B.
        qbtest::JackCapture capture(2, 64.0);
        if (!capture.open() || capture.connectFrom(QStringLiteral(":outport 0")) != 2) {
            state.SkipWithError("the outputs could not be recorded");
            return;
        }
        // Settled: a few seconds in phase first.
        for (int attempt = 0; attempt < 20; ++attempt) {
            capture.start();
            capture.waitForFrames(size_t(4 * kRate), kTimeoutMs);
            capture.stop();
            std::vector<double> offsets = qbtest::onsetOffsets(
                qbtest::clickOnsets(capture.channel(0)), qbtest::clickOnsets(capture.channel(1)));
            for (double& o : offsets)
                o = std::abs(o);
            if (!offsets.empty() && percentile(offsets, 0.5) < 256.0)
                break;
        }
        capture.start();
        capture.waitForFrames(size_t(60 * kRate), 2 * kTimeoutMs);
        capture.stop();
        const std::vector<double> leader = qbtest::clickOnsets(capture.channel(0));
        const std::vector<double> follower = qbtest::clickOnsets(capture.channel(1));
        const std::vector<double> offsets = qbtest::onsetOffsets(leader, follower);
        if (offsets.size() < 20) {
            state.SkipWithError("too few clicks recorded");
            return;
        }
        std::vector<double> errors = offsets;
        for (double& e : errors)
            e = std::abs(e);
        // Drift: the slope of the signed error over the minute (least squares).
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        const double n = double(offsets.size());
        for (size_t i = 0; i < offsets.size(); ++i) {
            const double x = follower[i] / kRate / 60.0; // minutes
            sx += x;
            sy += offsets[i];
            sxx += x * x;
            sxy += x * offsets[i];
        }
        const double slope = (n * sxy - sx * sy) / std::max(1e-12, n * sxx - sx * sx);

        // A's tempo changes (+4 %): the time until B plays the new tempo (-1: not within 10 s).
        QElapsedTimer follow;
        follow.start();
        a.set(QStringLiteral("/Didiro/Deck1/Speed"), QStringLiteral("{\"value\":0.75}"));
        pollUntil([&] { return std::abs(a.number(bpm) - 124.8) < 0.05; }, 10000);
        const double target = a.number(bpm);
        const bool followed =
            pollUntil([&] { return std::abs(b.number(bpm) - target) < 0.01; }, 10000);
        const double followMs = follow.nsecsElapsed() * 1e-6;

        state.counters["start_s"] = startUpSeconds;
        state.counters["listed_s"] = listedSeconds;
        state.counters["clicks"] = n;
        state.counters["phase_p50_samples"] = percentile(errors, 0.5);
        state.counters["phase_p99_samples"] = percentile(errors, 0.99);
        state.counters["phase_p50_ms"] = percentile(errors, 0.5) * 1000.0 / kRate;
        state.counters["phase_p99_ms"] = percentile(errors, 0.99) * 1000.0 / kRate;
        state.counters["drift_ms_per_min"] = slope * 1000.0 / kRate;
        state.counters["tempo_follow_ms"] = followed ? followMs : -1.0;
        b.player().quit();
        a.player().quit();
    }
}
} // namespace twounitsbench

BENCHMARK(twounitsbench::BM_TwoUnitsPhaseOverTheNetwork)->Iterations(1)->Unit(benchmark::kSecond);

#endif
