// RecordedProgress: a progress interface for job tests that run a job in place
// (blockingExecute): it keeps every progress text in order and may call a hook on each, for
// example to ask the job to abort at a chosen point. Used on the thread that runs the job.
#pragma once

#include "library/jobs/ProgressInterface.h"

#include <QStringList>

#include <functional>

namespace librarytest {

class RecordedProgress : public ProgressInterface
{
public:
    void reportProgress(ThreadWeaver::JobPointer, float) override {}
    void reportProgressMessage(ThreadWeaver::JobPointer, const QString& message) override
    {
        messages << message;
        if (onMessage)
            onMessage(message);
    }

    QStringList messages;
    std::function<void(const QString&)> onMessage;
};

} // namespace librarytest
