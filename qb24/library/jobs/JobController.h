// JobController: the one queue of the library's long operations (imports, removals, exports,
// packing, device switching ...). A caller hands it a job with a display name, an icon name and
// two flags; the controller wraps the job in a QObject decorator, names it "Job_%1", queues it on
// its own ThreadWeaver queue, follows it through start, failure and end, and hands the caller a
// JobEndBeacon whose done() tells when the job has left. It also keeps the drive registry
// (DrivesInUseInterface): which jobs work on which drive, so that ejecting a drive aborts them.
// The start-up creates it on the idle thread with the state map; it is released first at
// shutdown, asking every job to abort and waiting for the running ones. Everything but the drive
// registry runs on the idle thread; the jobs run on the queue's worker threads.
// The "/Jobs" nodes, the blocking-job policy and the progress decorators come later.
#pragma once

#include "library/jobs/DrivesInUseInterface.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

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
class StateMap;

namespace ThreadWeaver {
class JobInterface;
class Queue;
} // namespace ThreadWeaver

class JobController : public QObject, public zul::refcounted, public DrivesInUseInterface
{
    Q_OBJECT
    Q_PROPERTY(QByteArray jobError READ jobError NOTIFY jobErrorChanged)

public:
    explicit JobController(StateMap* stateMap);
    // Asks every job to abort, takes the waiting ones out of the queue and waits for the running
    // ones to return.
    ~JobController() override;

    StateMap* stateMap() const { return m_stateMap.get(); }

    // The innermost job below the decorators (null for null).
    static ThreadWeaver::JobInterface* unwrapJob(ThreadWeaver::JobInterface* job);

    // Queues the job (a program Job, a collection of them, or a decorator around either). The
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

    // The error report of the last job that failed with one.
    QByteArray jobError() const;

    // ---- DrivesInUseInterface (any thread).
    void addJobUsingDrive(const ThreadWeaver::JobPointer& job, const QString& drivePath) override;
    void removeJobUsingDrive(const ThreadWeaver::JobPointer& job,
                             const QString& drivePath) override;
    void addJobUsingAllDrives(const ThreadWeaver::JobPointer& job) override;
    void removeJobUsingAllDrives(const ThreadWeaver::JobPointer& job) override;

signals:
    void jobStarted(ThreadWeaver::JobPointer job);
    void jobFailed(ThreadWeaver::JobPointer job);
    void jobDone(ThreadWeaver::JobPointer job);
    void jobErrorChanged();

private slots:
    void onJobStarted(ThreadWeaver::JobPointer job);
    void onJobFailed(ThreadWeaver::JobPointer job);
    void onJobDone(ThreadWeaver::JobPointer job);

private:
    struct JobEntry
    {
        ThreadWeaver::JobPointer decorator; // what the queue holds
        ThreadWeaver::JobPointer job;       // as the caller handed it
        QString name;
        QString displayName;
        QString iconName;
        bool interruptable = false;
        QWeakPointer<JobEndBeacon> beacon;
    };

    // The common exit of a job: drops its entry and its drive registrations and lets its
    // beacon's done() go.
    void removeJob(ThreadWeaver::JobInterface* job);
    void setDrivesInUse(ThreadWeaver::JobInterface* job);

    zul::refptr<StateMap> m_stateMap;
    ThreadWeaver::Queue* m_queue = nullptr;
    mutable std::mutex m_registryLock;
    std::map<ThreadWeaver::JobInterface*, JobEntry> m_jobs;
    int m_jobCounter = 0;
    mutable std::mutex m_driveLock;
    std::map<QString, std::vector<ThreadWeaver::JobPointer>> m_driveJobs;
    QByteArray m_jobError;
};
