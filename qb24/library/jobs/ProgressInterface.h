// ProgressInterface: where a running job sends its progress (a fraction from 0 to 1, -1 while it
// cannot tell) and its progress text, each tagged with the job pointer under which the job was
// queued. The job controller's progress decorator is every job's interface; a weighted sequence
// is the interface of its elements. Called on the worker thread that runs the reporting job.
#pragma once

#include <QString>

#include <threadweaver/jobpointer.h>

class ProgressInterface
{
public:
    virtual ~ProgressInterface() = default;

    virtual void reportProgress(ThreadWeaver::JobPointer job, float progress) = 0;
    virtual void reportProgressMessage(ThreadWeaver::JobPointer job, const QString& message) = 0;
};
