// JobManagementDecorator: the decorator between the job controller's QObject decorator and its
// progress decorator that tells the controller when the queue takes the job out before it ran.
// jobAboutToBeDequeued is emitted on the dequeuing thread while the queue holds its own lock, so
// receivers must not call back into the queue from it. Lives on the idle thread.
#pragma once

#include <QObject>

#include <threadweaver/iddecorator.h>

namespace ThreadWeaver {
class QueueAPI;
}

class JobManagementDecorator : public QObject, public ThreadWeaver::IdDecorator
{
    Q_OBJECT

public:
    explicit JobManagementDecorator(ThreadWeaver::JobInterface* decoratee, bool autoDelete = true);
    ~JobManagementDecorator() override;

    // The queue calls one of the two, depending on whether it holds the job's lock already.
    void aboutToBeDequeued(ThreadWeaver::QueueAPI* api) override;
    void aboutToBeDequeued_locked(ThreadWeaver::QueueAPI* api) override;

signals:
    void jobAboutToBeDequeued(ThreadWeaver::JobInterface* job);
};
