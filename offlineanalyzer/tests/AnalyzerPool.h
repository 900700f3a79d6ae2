// The real analyzer program behind the player's real analysis manager, for the analyzer's tests
// and benchmarks: queues tracks as analysis jobs and collects everything each job reports (the
// decoded beat grid, track facts and both waveforms merged from their chunks). Runs on the
// thread that made it, with an event loop turned while waiting.
#pragma once

#include "didiro/analysis/AnalysisJob.h"
#include "didiro/analysis/AnalysisManager.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/TrackDataChunk.h"
#include "didiro/trackdata/WaveformData.h"

#include <QElapsedTimer>
#include <QStringList>

#include <memory>
#include <vector>

namespace analyzertest {

struct AnalysisOutcome
{
    QString path;
    bool started = false;
    bool finished = false;
    bool stopped = false;
    bool failed = false;
    AnalysisJob::Error error = AnalysisJob::ConnectionError;
    double bpm = 0.0;
    zul::refptr<BeatGrid> grid;
    bool hasFacts = false;
    TrackDataChunk facts;
    zul::refptr<WaveformData<WaveformBlockRms>> highResolution =
        zul::make_ref<WaveformData<WaveformBlockRms>>();
    zul::refptr<WaveformData<TriBandRms>> overview = zul::make_ref<WaveformData<TriBandRms>>();
    int highResolutionChunks = 0;
    int overviewChunks = 0;
    std::vector<double> progress;
    // Milliseconds from queueing to the end.
    qint64 elapsedMs = 0;
    bool ended() const { return finished || stopped || failed; }
};

class AnalyzerPool
{
public:
    explicit AnalyzerPool(int analyzers = 1);

    AnalysisManager& manager() { return *m_manager; }

    // Queues one job; the outcome fills in as the job reports.
    std::shared_ptr<AnalysisOutcome> queue(const QString& path,
                                           const AnalysisOptions& options = AnalysisOptions());
    // Queues one job per path and waits until every one has ended (or the time is up).
    std::vector<std::shared_ptr<AnalysisOutcome>>
    analyse(const QStringList& paths, const AnalysisOptions& options = AnalysisOptions(),
            int timeoutMs = 240000);
    // Turns the event loop until every outcome has ended; false when the time ran out.
    static bool waitUntilEnded(const std::vector<std::shared_ptr<AnalysisOutcome>>& outcomes,
                               int timeoutMs = 240000);
    // Asks the manager to stop the analysis of a path.
    void stop(const QString& path);

private:
    std::unique_ptr<AnalysisManager> m_manager;
};

} // namespace analyzertest
