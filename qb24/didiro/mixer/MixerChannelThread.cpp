#include "didiro/mixer/MixerChannelThread.h"

#include "didiro/mixer/DspChain.h"
#include "statemap/base/CpuAffinity.h"
#include "statemap/base/StateMapLogging.h"

#include <pthread.h>

#include <exception>
#include <thread>

MixerChannelThread::MixerChannelThread(QSemaphore* startSemaphore, QSemaphore* doneSemaphore,
                                       int cpu, std::shared_ptr<MixerChannelJob> job)
    : zul::Thread(5), m_startSemaphore(startSemaphore), m_doneSemaphore(doneSemaphore), m_cpu(cpu)
{
    m_jobs.push_back(std::move(job));
    setPriority(kPriorityLevel);
}

MixerChannelThread::~MixerChannelThread()
{
    finish();
}

void MixerChannelThread::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (state() == Idle)
        return;
    // Flag first, then one wake-up: the worker sees the flag right after the semaphore and
    // returns without rendering; then join.
    m_exit.store(true);
    m_startSemaphore->release(1);
    stop();
}

void MixerChannelThread::run()
{
    // Failures of either are logged by the helpers and otherwise ignored.
    zul::setCpuAffinity(m_cpu);
    zul::setThreadPriority(pthread_self(), kPriorityLevel);
    for (;;) {
        if (m_exit.load() || isStopRequested() || state() == Finished)
            return;
        m_startSemaphore->acquire(1);
        if (m_exit.load() || isStopRequested() || state() == Finished)
            return;
        for (const auto& job : m_jobs) {
            if (!job || !job->channel || !job->left || !job->right)
                continue;
            float* outputs[2] = {job->left, job->right};
            int status = 0;
            // An exception must not leave the worker's thread (and the audio thread waiting for
            // it): log it and still signal the block done.
            try {
                job->channel->process(2, nullptr, 2, outputs, job->frames, &status, 0);
            } catch (const std::exception& error) {
                qCCritical(lcThread) << "Mixer channel processing failed:" << error.what();
            } catch (...) {
                qCCritical(lcThread) << "Mixer channel processing failed";
            }
        }
        m_doneSemaphore->release(1);
    }
}
