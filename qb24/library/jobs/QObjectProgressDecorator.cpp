#include "library/jobs/QObjectProgressDecorator.h"

#include "library/jobs/ProgressCarrier.h"

QObjectProgressDecorator::QObjectProgressDecorator(ThreadWeaver::JobInterface* decoratee,
                                                   bool autoDelete, QObject* parent)
    : QObject(parent), ThreadWeaver::IdDecorator(decoratee, autoDelete)
{
    setJobProgressInterface(decoratee, this);
}

QObjectProgressDecorator::~QObjectProgressDecorator()
{
    // The job may outlive its chain (its caller keeps it): it must not report to a dead decorator.
    if (jobProgressInterface(job()) == this)
        setJobProgressInterface(job(), nullptr);
}

void QObjectProgressDecorator::reportProgress(ThreadWeaver::JobPointer job, float progress)
{
    emit progressChanged(job, progress);
}

void QObjectProgressDecorator::reportProgressMessage(ThreadWeaver::JobPointer job,
                                                     const QString& message)
{
    emit progressMessageChanged(job, message);
}
