#include "AnalyzerPool.h"

#include <QTest>

namespace analyzertest {

AnalyzerPool::AnalyzerPool(int analyzers)
{
    AnalysisManager::Options options;
    options.analyzerCount = analyzers;
    options.analyzerPath = QStringLiteral(QB_OFFLINE_ANALYZER);
    options.pinProcesses = false;
    m_manager = std::make_unique<AnalysisManager>(options);
}

std::shared_ptr<AnalysisOutcome> AnalyzerPool::queue(const QString& path,
                                                     const AnalysisOptions& options)
{
    auto outcome = std::make_shared<AnalysisOutcome>();
    outcome->path = path;
    auto* job = new AnalysisJob(path, options);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    AnalysisOutcome* o = outcome.get();
    // The outcome outlives the job: the caller holds it until the job has ended.
    QObject::connect(job, &AnalysisJob::started, [o] { o->started = true; });
    QObject::connect(job, &AnalysisJob::progress, [o](double p) { o->progress.push_back(p); });
    QObject::connect(job, &AnalysisJob::beatDataChunkReceived,
                     [o](const QByteArray& chunk) { o->grid = BeatGrid::fromByteArray(chunk); });
    QObject::connect(job, &AnalysisJob::trackDataChunkReceived, [o](const QByteArray& chunk) {
        o->hasFacts = TrackDataChunk::fromByteArray(chunk, o->facts);
    });
    QObject::connect(job, &AnalysisJob::highResolutionWaveChunkReceived,
                     [o](const QByteArray& chunk) {
                         ++o->highResolutionChunks;
                         o->highResolution->mergeChunk(chunk);
                     });
    QObject::connect(job, &AnalysisJob::overviewWaveChunkReceived, [o](const QByteArray& chunk) {
        ++o->overviewChunks;
        o->overview->mergeChunk(chunk);
    });
    QObject::connect(job, &AnalysisJob::finished, [o, clock](double bpm) {
        o->finished = true;
        o->bpm = bpm;
        o->elapsedMs = clock->elapsed();
    });
    QObject::connect(job, &AnalysisJob::stopped, [o, clock] {
        o->stopped = true;
        o->elapsedMs = clock->elapsed();
    });
    QObject::connect(job, &AnalysisJob::error, [o, clock](AnalysisJob::Error error) {
        o->failed = true;
        o->error = error;
        o->elapsedMs = clock->elapsed();
    });
    m_manager->enqueue(job);
    return outcome;
}

std::vector<std::shared_ptr<AnalysisOutcome>>
AnalyzerPool::analyse(const QStringList& paths, const AnalysisOptions& options, int timeoutMs)
{
    std::vector<std::shared_ptr<AnalysisOutcome>> outcomes;
    for (const QString& path : paths)
        outcomes.push_back(queue(path, options));
    waitUntilEnded(outcomes, timeoutMs);
    return outcomes;
}

bool AnalyzerPool::waitUntilEnded(const std::vector<std::shared_ptr<AnalysisOutcome>>& outcomes,
                                  int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            for (const auto& o : outcomes) {
                if (!o->ended())
                    return false;
            }
            return true;
        },
        timeoutMs);
}

void AnalyzerPool::stop(const QString& path)
{
    m_manager->onStopAnalysisDeferred(path);
}

} // namespace analyzertest
