#include "library/jobs/JobManagementDecorator.h"

JobManagementDecorator::JobManagementDecorator(ThreadWeaver::JobInterface* decoratee,
                                               bool autoDelete)
    : QObject(nullptr), ThreadWeaver::IdDecorator(decoratee, autoDelete)
{}

JobManagementDecorator::~JobManagementDecorator() = default;

void JobManagementDecorator::aboutToBeDequeued(ThreadWeaver::QueueAPI* api)
{
    emit jobAboutToBeDequeued(job());
    ThreadWeaver::IdDecorator::aboutToBeDequeued(api);
}

void JobManagementDecorator::aboutToBeDequeued_locked(ThreadWeaver::QueueAPI* api)
{
    emit jobAboutToBeDequeued(job());
    ThreadWeaver::IdDecorator::aboutToBeDequeued_locked(api);
}
