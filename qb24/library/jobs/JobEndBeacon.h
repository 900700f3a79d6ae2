// JobEndBeacon: the caller's handle on a job it handed to the job controller. done() comes once,
// on the idle thread, when the job has left the controller (it ended, or it was taken out of the
// queue before it started); interruptJob asks a running job to stop and takes a waiting one out
// of the queue. Lives on the idle thread, held by the caller through a QSharedPointer.
#pragma once

#include "statemap/base/weakptr.h"

#include <QObject>

namespace ThreadWeaver {
class JobInterface;
}
class JobController;

class JobEndBeacon : public QObject
{
    Q_OBJECT

public:
    JobEndBeacon(JobController* controller, ThreadWeaver::JobInterface* job);
    ~JobEndBeacon() override;

    // The innermost job (not owned).
    ThreadWeaver::JobInterface* job() const { return m_job; }
    bool isActive() const { return m_active; }

    // While active and the controller lives: asks the job to abort, becomes inactive and has the
    // controller take the job out of the queue (a running job only sees its abort flag).
    void interruptJob();

signals:
    void done();

private:
    friend class JobController;
    ThreadWeaver::JobInterface* m_job;
    zul::weakptr<JobController> m_controller;
    bool m_active = true;
};
