// SequenceWithProgress: a ThreadWeaver sequence whose elements carry weights and report through
// it: the sequence passes each element's report on and follows it with one overall progress
// (the weights of the elements before the reporting one plus its weighted share), under its own
// job pointer. Progress texts of any element are passed on as the sequence's. requestAbort
// reaches every element, also those not yet started. Built on the idle thread; reports arrive on
// the worker threads that run the elements. The elements, the weights and the outer interface are
// guarded by the sequence's job mutex.
#pragma once

#include "library/jobs/ProgressCarrier.h"
#include "library/jobs/ProgressInterface.h"

#include <QWeakPointer>

#include <cstdint>
#include <vector>

#include <threadweaver/sequence.h>

class SequenceWithProgress : public ThreadWeaver::Sequence,
                             public ProgressInterface,
                             public ProgressCarrier
{
public:
    SequenceWithProgress();
    ~SequenceWithProgress() override;

    // Weight 1.
    void addJob(ThreadWeaver::JobPointer job) override;
    void addJob(ThreadWeaver::JobPointer job, uint32_t weight);

    // A snapshot of the elements, in order.
    std::vector<ThreadWeaver::JobPointer> elements();

    // The pointer under which the sequence's overall progress and texts are reported (the job
    // controller sets it to the sequence's outermost decorator).
    void setSelf(const QWeakPointer<ThreadWeaver::JobInterface>& self);

    // ProgressCarrier: keeps `outer` and becomes every element's interface.
    void setProgressInterface(ProgressInterface* progress) override;

    void requestAbort() override;

    // ProgressInterface, called by the elements.
    void reportProgress(ThreadWeaver::JobPointer job, float progress) override;
    void reportProgressMessage(ThreadWeaver::JobPointer job, const QString& message) override;

private:
    ThreadWeaver::JobPointer selfPointer() const;

    ProgressInterface* m_outer = nullptr;
    QWeakPointer<ThreadWeaver::JobInterface> m_self;
    std::vector<uint32_t> m_weights;
    uint32_t m_totalWeight = 0;
};
