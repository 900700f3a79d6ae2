#include "library/jobs/SequenceWithProgress.h"

#include <QMutexLocker>

SequenceWithProgress::SequenceWithProgress() = default;

SequenceWithProgress::~SequenceWithProgress() = default;

void SequenceWithProgress::addJob(ThreadWeaver::JobPointer job)
{
    addJob(job, 1);
}

void SequenceWithProgress::addJob(ThreadWeaver::JobPointer job, uint32_t weight)
{
    ThreadWeaver::Sequence::addJob(job);
    QMutexLocker lock(mutex());
    if (m_outer)
        setJobProgressInterface(job.data(), this);
    m_weights.push_back(weight);
    m_totalWeight += weight;
}

std::vector<ThreadWeaver::JobPointer> SequenceWithProgress::elements()
{
    QMutexLocker lock(mutex());
    std::vector<ThreadWeaver::JobPointer> result;
    for (int i = 0; i < jobListLength_locked(); ++i)
        result.push_back(jobAt(i));
    return result;
}

void SequenceWithProgress::setSelf(const QWeakPointer<ThreadWeaver::JobInterface>& self)
{
    QMutexLocker lock(mutex());
    m_self = self;
}

ThreadWeaver::JobPointer SequenceWithProgress::selfPointer() const
{
    QMutexLocker lock(mutex());
    return m_self.toStrongRef();
}

void SequenceWithProgress::setProgressInterface(ProgressInterface* progress)
{
    ProgressCarrier::setProgressInterface(progress);
    QMutexLocker lock(mutex());
    m_outer = progress;
    for (int i = 0; i < jobListLength_locked(); ++i)
        setJobProgressInterface(jobAt(i).data(), this);
}

void SequenceWithProgress::requestAbort()
{
    QMutexLocker lock(mutex());
    for (int i = 0; i < jobListLength_locked(); ++i) {
        if (const ThreadWeaver::JobPointer element = jobAt(i))
            element->requestAbort();
    }
}

void SequenceWithProgress::reportProgress(ThreadWeaver::JobPointer job, float progress)
{
    ProgressInterface* outer = nullptr;
    double overall = 0.0;
    {
        QMutexLocker lock(mutex());
        if (!m_outer || m_totalWeight == 0)
            return;
        ThreadWeaver::JobInterface* reporter = innermostJob(job.data());
        int index = -1;
        for (int i = 0; i < jobListLength_locked(); ++i) {
            if (innermostJob(jobAt(i).data()) == reporter) {
                index = i;
                break;
            }
        }
        if (index < 0)
            return;
        uint64_t done = 0;
        for (size_t i = 0; i < m_weights.size() && i < size_t(index); ++i)
            done += m_weights[i];
        overall = double(done) / double(m_totalWeight);
        if (progress > 0.0f && size_t(index) < m_weights.size())
            overall += double(m_weights[size_t(index)]) * double(progress) / double(m_totalWeight);
        outer = m_outer;
    }
    outer->reportProgress(job, progress);
    outer->reportProgress(selfPointer(), float(overall));
}

void SequenceWithProgress::reportProgressMessage(ThreadWeaver::JobPointer, const QString& message)
{
    ProgressInterface* outer = nullptr;
    {
        QMutexLocker lock(mutex());
        outer = m_outer;
    }
    if (outer)
        outer->reportProgressMessage(selfPointer(), message);
}
