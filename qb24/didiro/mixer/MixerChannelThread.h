// MixerChannelThread: a mixer worker that renders one deck channel per audio block in parallel
// with the audio thread. The audio thread fills the job and releases the start semaphore; the
// worker renders and releases the done semaphore. Pinned to one CPU at real-time priority.
// start/stop on the idle thread; run on the worker's own thread.
#pragma once

#include "statemap/base/Thread.h"
#include "statemap/base/refptr.h"

#include <QSemaphore>

#include <atomic>
#include <memory>
#include <vector>

namespace zul {
class DspChain;
}

// What a worker renders in one block: its chain into left/right over frames samples. Written by
// the audio thread before it releases the worker; read by the worker until it signals done.
struct MixerChannelJob
{
    zul::refptr<zul::DspChain> channel;
    float* left = nullptr;
    float* right = nullptr;
    int frames = 0;
};

class MixerChannelThread : public zul::Thread
{
public:
    // Scheduling level of the workers (real-time FIFO).
    static constexpr int kPriorityLevel = 11;

    MixerChannelThread(QSemaphore* startSemaphore, QSemaphore* doneSemaphore, int cpu,
                       std::shared_ptr<MixerChannelJob> job);
    // Wakes and joins the worker.
    ~MixerChannelThread() override;

    // Sets the stop request, wakes the worker once and joins it. Safe while no block runs.
    void finish();

    int cpu() const { return m_cpu; }
    const std::vector<std::shared_ptr<MixerChannelJob>>& jobs() const { return m_jobs; }

protected:
    void run() override;

private:
    QSemaphore* m_startSemaphore;
    QSemaphore* m_doneSemaphore;
    int m_cpu;
    std::vector<std::shared_ptr<MixerChannelJob>> m_jobs;
    bool m_finished = false;
    std::atomic<bool> m_exit{false};
};
