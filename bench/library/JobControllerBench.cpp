// The job controller's own cost: 1,000 empty jobs through the controller (decorators, names,
// "/Jobs" nodes and lists, signals, beacons) against the same jobs on a bare ThreadWeaver queue.
// Arguments: with the property tree (1) or without (0), and how many jobs are queued at once.
#include "library/jobs/Job.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/tree/BrellixStateMap.h"

#include <QCoreApplication>
#include <QSharedPointer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

#include <threadweaver/queue.h>

namespace {

constexpr int kJobs = 1000;

class EmptyJob : public Job
{
protected:
    void runJob(ThreadWeaver::JobPointer, ThreadWeaver::Thread*) override {}
};

void BM_JobControllerEmptyJobs(benchmark::State& state)
{
    zul::refptr<BrellixStateMap> map = new BrellixStateMap(new BrellixTranslatorFactory);
    zul::refptr<JobController> controller = zul::make_ref<JobController>(state.range(0) ? map.get() : nullptr);
    for (auto _ : state) {
        // In batches: the "/Jobs" lists hold the names of the jobs present at once.
        const int batch = int(state.range(1));
        for (int done = 0; done < kJobs; done += batch) {
            std::vector<QSharedPointer<JobEndBeacon>> beacons;
            for (int i = 0; i < batch; ++i)
                beacons.push_back(
                    controller->enqueueJob(QSharedPointer<EmptyJob>::create(), "Empty"));
            // Every job has left once the idle thread has handled every end.
            while (controller->jobCount() != 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }
    controller.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.SetItemsProcessed(state.iterations() * kJobs);
}

void BM_JobControllerEmptyJobs_baseline(benchmark::State& state)
{
    ThreadWeaver::Queue queue;
    for (auto _ : state) {
        for (int i = 0; i < kJobs; ++i)
            queue.enqueue(QSharedPointer<EmptyJob>::create());
        queue.finish();
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

} // namespace

BENCHMARK(BM_JobControllerEmptyJobs)
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->Args({1, 10})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobControllerEmptyJobs_baseline)->Unit(benchmark::kMillisecond);
