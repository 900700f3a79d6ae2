// JobController: the one queue of the library's long operations (imports, removals, exports,
// packing, device switching ...) and the node "/Jobs". A caller hands it a job with a display
// name, an icon name and two flags; the controller wraps the job in its decorator chain (QObject
// decorator, dequeue notice, progress decorator), names it "Job_%1", publishes it as a child node
// of "/Jobs" and in the name lists there, queues it on its own ThreadWeaver queue, follows it
// through start, progress, failure and end, and hands the caller a JobEndBeacon whose done()
// tells when the job has left. A job enqueued as blocking all others waits until the jobs
// already running have ended and then runs alone (GlobalPolicy). The controller also keeps the
// drive registry (DrivesInUseInterface): which jobs work on which drive, so that ejecting a drive
// aborts them. The start-up creates it on the idle thread with the state map; it is released
// first at shutdown, asking every job to abort and waiting for the running ones. Everything but
// the drive registry and the policy runs on the idle thread; the jobs run on the queue's workers.
// Locks, in nesting order: registry, drive, policy; none is held while a signal is emitted.
#pragma once

#include "library/jobs/DrivesInUseInterface.h"
#include "library/jobs/GlobalPolicy.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateNode.h"

#include <QByteArray>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <threadweaver/jobpointer.h>

class JobEndBeacon;
class JobMonitorNode;
class QObjectProgressDecorator;
class StateMap;

namespace ThreadWeaver {
class JobInterface;
class Queue;
} // namespace ThreadWeaver

class JobController : public QObject, public StateNode, public DrivesInUseInterface
{
    Q_OBJECT
    Q_PROPERTY(QByteArray jobError READ jobError NOTIFY jobErrorChanged)

public:
    // Creates "/Jobs" with its commands and name lists (none without a state map).
    explicit JobController(StateMap* stateMap);
    // Asks every job to abort, takes the waiting ones out of the queue and waits for the running
    // ones to return.
    ~JobController() override;

    // The innermost job below the decorators (null for null).
    static ThreadWeaver::JobInterface* unwrapJob(ThreadWeaver::JobInterface* job);

    // Queues the job (a program Job, a sequence of them, or a decorator around either). The
    // caller keeps its own reference to read the job's results once the beacon's done() came.
    // Null beacon when called from another thread (the job is then queued later on the idle
    // thread) or when the queue is gone.
    QSharedPointer<JobEndBeacon> enqueueJob(const ThreadWeaver::JobPointer& job,
                                            const QString& displayName,
                                            const QString& iconName = QStringLiteral("Default"),
                                            bool interruptable = false,
                                            bool blocksAllOtherJobs = false);
    // Takes a job that has not started out of the queue; it leaves the controller (its beacon's
    // done() comes). False for an unknown job or one the queue no longer holds.
    bool dequeueJob(ThreadWeaver::JobInterface* job);
    // Asks every registered job to abort and takes the waiting ones out of the queue.
    void cancelAllJobs();
    // Asks every job registered for exactly this drive path (or kAllDrives) to abort.
    void abortJobsOfDevice(const QString& drivePath);
    // Whether a job is registered for the drive or for every drive.
    bool isDriveInUse(const QString& drivePath) const;
    // The jobs queued or running.
    int jobCount() const;
    // The display name and the name ("Job_%1") of a registered job; empty when unknown.
    QString displayNameOf(ThreadWeaver::JobInterface* job) const;
    QString nameOf(ThreadWeaver::JobInterface* job) const;
    // The node "/Jobs/Job_%1" of a registered job (null when unknown).
    zul::refptr<JobMonitorNode> monitorOf(ThreadWeaver::JobInterface* job) const;
    const GlobalPolicy& policy() const { return m_policy; }

    // The error report of the last job that failed with one.
    QByteArray jobError() const;

    // ---- DrivesInUseInterface (any thread).
    void addJobUsingDrive(const ThreadWeaver::JobPointer& job, const QString& drivePath) override;
    void removeJobUsingDrive(const ThreadWeaver::JobPointer& job,
                             const QString& drivePath) override;
    void addJobUsingAllDrives(const ThreadWeaver::JobPointer& job) override;
    void removeJobUsingAllDrives(const ThreadWeaver::JobPointer& job) override;

    // Property::Observer: the commands of "/Jobs".
    void stateChanged(Property* property) override;

signals:
    void jobStarted(ThreadWeaver::JobPointer job);
    void jobFailed(ThreadWeaver::JobPointer job);
    void jobDone(ThreadWeaver::JobPointer job);
    void jobProgress(ThreadWeaver::JobPointer job, float progress);
    void jobProgressMessage(ThreadWeaver::JobPointer job, QString message);
    void jobErrorChanged();

private slots:
    // On the dequeuing thread, inside the queue's lock: only notes the job (flushDequeued).
    void onJobAboutToBeDequeued(ThreadWeaver::JobInterface* job);
    void onJobStarted(ThreadWeaver::JobPointer job);
    void onJobFailed(ThreadWeaver::JobPointer job);
    void onJobDone(ThreadWeaver::JobPointer job);

private:
    struct JobEntry
    {
        ThreadWeaver::JobPointer decorator; // the progress decorator, what the queue holds
        QObjectProgressDecorator* progress = nullptr;
        zul::refptr<JobMonitorNode> monitor;
        QString name;
        QString displayName;
        QWeakPointer<JobEndBeacon> beacon;
    };

    // The common exit of a job: drops its entry, node, drive registrations and blocking mark
    // and lets its beacon's done() go.
    void removeJob(ThreadWeaver::JobInterface* job);
    // Removes the jobs the queue has taken out since the last call.
    void flushDequeued();
    // Takes the controller's policy off a job that has left.
    void releasePolicy(ThreadWeaver::JobInterface* job);
    void setDrivesInUse(ThreadWeaver::JobInterface* job);
    bool entryOf(ThreadWeaver::JobInterface* job, JobEntry& entry) const;
    // The registered job of that name ("Job_%1"); null when none.
    ThreadWeaver::JobInterface* jobNamed(const QString& name) const;
    void dequeueAllJobs();
    void cancelRunningJobs();
    void spawnFakeJobs();
    void connectLogging();

    ThreadWeaver::Queue* m_queue = nullptr;
    mutable std::mutex m_registryLock;
    std::map<ThreadWeaver::JobInterface*, JobEntry> m_jobs;
    int m_jobCounter = 0;
    mutable std::mutex m_driveLock;
    std::map<QString, std::vector<ThreadWeaver::JobPointer>> m_driveJobs;
    GlobalPolicy m_policy;
    std::mutex m_dequeuedLock;
    std::vector<ThreadWeaver::JobInterface*> m_dequeued;
    QByteArray m_jobError;

    zul::refptr<Property> m_dequeueJob;
    zul::refptr<Property> m_dequeueAllJobs;
    zul::refptr<Property> m_cancelJob;
    zul::refptr<Property> m_cancelRunningJobs;
    zul::refptr<Property> m_cancelAllJobs;
    zul::refptr<Property> m_enqueuedJobs;
    zul::refptr<Property> m_runningJobs;
    zul::refptr<Property> m_highPriorityJobs;
    zul::refptr<Property> m_allJobs;
    zul::refptr<Property> m_spawnFakeJobs;
};
