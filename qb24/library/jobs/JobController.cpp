#include "library/jobs/JobController.h"

#include "library/jobs/Job.h"
#include "library/jobs/JobEndBeacon.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QThread>

#include <algorithm>

#include <threadweaver/iddecorator.h>
#include <threadweaver/qobjectdecorator.h>
#include <threadweaver/queue.h>

namespace {

// Deletes a decorator on its own thread: its last holder may be a worker thread.
void deleteDecorator(ThreadWeaver::JobInterface* job)
{
    auto* decorator = static_cast<ThreadWeaver::QObjectDecorator*>(job);
    if (decorator->thread() == QThread::currentThread())
        delete decorator;
    else
        decorator->deleteLater();
}

} // namespace

JobController::JobController(StateMap* stateMap)
    : QObject(nullptr), m_stateMap(stateMap),
      m_queue(new ThreadWeaver::Queue(static_cast<QObject*>(nullptr)))
{
    qRegisterMetaType<ThreadWeaver::JobPointer>("ThreadWeaver::JobPointer");
}

JobController::~JobController()
{
    cancelAllJobs();
    ThreadWeaver::Queue* queue = m_queue;
    m_queue = nullptr;
    queue->finish();
    if (queue->thread() == QThread::currentThread())
        delete queue;
    else
        queue->deleteLater();
    std::map<ThreadWeaver::JobInterface*, JobEntry> jobs;
    std::map<QString, std::vector<ThreadWeaver::JobPointer>> drives;
    {
        std::lock_guard<std::mutex> lock(m_registryLock);
        jobs.swap(m_jobs);
        std::lock_guard<std::mutex> driveLock(m_driveLock);
        drives.swap(m_driveJobs);
    }
}

ThreadWeaver::JobInterface* JobController::unwrapJob(ThreadWeaver::JobInterface* job)
{
    while (auto* decorator = dynamic_cast<ThreadWeaver::IdDecorator*>(job))
        job = decorator->job();
    return job;
}

void JobController::setDrivesInUse(ThreadWeaver::JobInterface* job)
{
    if (auto* programJob = dynamic_cast<Job*>(unwrapJob(job)))
        programJob->setDrivesInUse(this);
}

QSharedPointer<JobEndBeacon> JobController::enqueueJob(const ThreadWeaver::JobPointer& job,
                                                       const QString& displayName,
                                                       const QString& iconName, bool interruptable,
                                                       bool blocksAllOtherJobs)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this,
            [this, job, displayName, iconName, interruptable, blocksAllOtherJobs] {
                enqueueJob(job, displayName, iconName, interruptable, blocksAllOtherJobs);
            },
            Qt::QueuedConnection);
        return QSharedPointer<JobEndBeacon>();
    }
    if (!m_queue || !job)
        return QSharedPointer<JobEndBeacon>();
    ThreadWeaver::JobInterface* inner = unwrapJob(job.data());
    setDrivesInUse(job.data());

    auto* decorator = new ThreadWeaver::QObjectDecorator(job.data(), false, nullptr);
    connect(decorator, &ThreadWeaver::QObjectDecorator::started, this,
            &JobController::onJobStarted);
    connect(decorator, &ThreadWeaver::QObjectDecorator::failed, this, &JobController::onJobFailed);
    connect(decorator, &ThreadWeaver::QObjectDecorator::done, this, &JobController::onJobDone);
    // The decorator holds the job: a worker may still be inside the job's execution when its end
    // has been reported and every other holder let go of it.
    const ThreadWeaver::JobPointer queued(
        static_cast<ThreadWeaver::JobInterface*>(decorator),
        [job](ThreadWeaver::JobInterface* outer) { deleteDecorator(outer); });

    // Deleted later: a caller may let go of it from a slot of its own done().
    QSharedPointer<JobEndBeacon> beacon(new JobEndBeacon(this, inner), &QObject::deleteLater);
    std::lock_guard<std::mutex> lock(m_registryLock);
    ++m_jobCounter;
    JobEntry entry;
    entry.decorator = queued;
    entry.job = job;
    entry.name = QStringLiteral("Job_%1").arg(m_jobCounter);
    entry.displayName = displayName;
    entry.iconName = iconName;
    entry.interruptable = interruptable;
    entry.beacon = beacon;
    m_jobs[inner] = entry;
    if (blocksAllOtherJobs)
        qCDebug(lcBrellixJobcontroller)
            << "Blocking jobs run like the others for now:" << displayName;
    m_queue->enqueue(queued);
    return beacon;
}

bool JobController::dequeueJob(ThreadWeaver::JobInterface* job)
{
    ThreadWeaver::JobInterface* inner = unwrapJob(job);
    ThreadWeaver::JobPointer decorator;
    {
        std::lock_guard<std::mutex> lock(m_registryLock);
        auto it = m_jobs.find(inner);
        if (it == m_jobs.end())
            return false;
        decorator = it->second.decorator;
    }
    if (!m_queue || !m_queue->dequeue(decorator))
        return false;
    qCDebug(lcBrellixJobcontroller) << "[" << inner << "] Job is being dequed";
    removeJob(inner);
    return true;
}

void JobController::cancelAllJobs()
{
    std::vector<std::pair<ThreadWeaver::JobInterface*, ThreadWeaver::JobPointer>> jobs;
    {
        std::lock_guard<std::mutex> lock(m_registryLock);
        for (const auto& entry : m_jobs)
            jobs.emplace_back(entry.first, entry.second.decorator);
    }
    for (const auto& job : jobs) {
        job.second->requestAbort();
        dequeueJob(job.first);
    }
}

void JobController::abortJobsOfDevice(const QString& drivePath)
{
    std::lock_guard<std::mutex> lock(m_driveLock);
    auto it = m_driveJobs.find(drivePath);
    if (it == m_driveJobs.end())
        return;
    for (const ThreadWeaver::JobPointer& job : it->second)
        job->requestAbort();
}

bool JobController::isDriveInUse(const QString& drivePath) const
{
    std::lock_guard<std::mutex> lock(m_driveLock);
    return m_driveJobs.count(drivePath) != 0 ||
           m_driveJobs.count(QString::fromLatin1(kAllDrives)) != 0;
}

int JobController::jobCount() const
{
    std::lock_guard<std::mutex> lock(m_registryLock);
    return int(m_jobs.size());
}

QString JobController::displayNameOf(ThreadWeaver::JobInterface* job) const
{
    std::lock_guard<std::mutex> lock(m_registryLock);
    auto it = m_jobs.find(unwrapJob(job));
    return it == m_jobs.end() ? QString() : it->second.displayName;
}

QString JobController::nameOf(ThreadWeaver::JobInterface* job) const
{
    std::lock_guard<std::mutex> lock(m_registryLock);
    auto it = m_jobs.find(unwrapJob(job));
    return it == m_jobs.end() ? QString() : it->second.name;
}

QByteArray JobController::jobError() const
{
    return m_jobError;
}

// ---- Drive registry --------------------------------------------------------------------------

void JobController::addJobUsingDrive(const ThreadWeaver::JobPointer& job, const QString& drivePath)
{
    if (!job)
        return;
    std::lock_guard<std::mutex> lock(m_driveLock);
    m_driveJobs[drivePath].push_back(job);
}

void JobController::removeJobUsingDrive(const ThreadWeaver::JobPointer& job,
                                        const QString& drivePath)
{
    if (!job)
        return;
    ThreadWeaver::JobPointer released;
    std::lock_guard<std::mutex> lock(m_driveLock);
    auto it = m_driveJobs.find(drivePath);
    if (it == m_driveJobs.end())
        return;
    ThreadWeaver::JobInterface* inner = unwrapJob(job.data());
    auto& jobs = it->second;
    auto found = std::find_if(jobs.begin(), jobs.end(), [inner](const ThreadWeaver::JobPointer& p) {
        return unwrapJob(p.data()) == inner;
    });
    if (found == jobs.end())
        return;
    released = *found;
    jobs.erase(found);
    if (jobs.empty())
        m_driveJobs.erase(it);
}

void JobController::addJobUsingAllDrives(const ThreadWeaver::JobPointer& job)
{
    addJobUsingDrive(job, QString::fromLatin1(kAllDrives));
}

void JobController::removeJobUsingAllDrives(const ThreadWeaver::JobPointer& job)
{
    removeJobUsingDrive(job, QString::fromLatin1(kAllDrives));
}

// ---- Job ends --------------------------------------------------------------------------------

void JobController::onJobStarted(ThreadWeaver::JobPointer job)
{
    qCDebug(lcBrellixJobcontroller)
        << "[" << job.data() << "] Job" << nameOf(job.data()) << "Started";
    emit jobStarted(job);
}

void JobController::onJobFailed(ThreadWeaver::JobPointer job)
{
    if (!job)
        return;
    const auto status = job->status();
    if (status == ThreadWeaver::JobInterface::Status_Aborted) {
        qCInfo(lcBrellixJobcontroller) << "[" << job.data() << "] Job aborted";
    } else {
        qCCritical(lcBrellixJobcontroller)
            << "[" << job.data() << "] Job failed ( Status:" << int(status) << ")";
        auto* programJob = dynamic_cast<Job*>(unwrapJob(job.data()));
        if (status == ThreadWeaver::JobInterface::Status_Failed && programJob &&
            !programJob->error().isEmpty()) {
            m_jobError = programJob->error();
            emit jobErrorChanged();
        }
    }
    emit jobFailed(job);
}

void JobController::onJobDone(ThreadWeaver::JobPointer job)
{
    qCDebug(lcBrellixJobcontroller) << "[" << job.data() << "] Job Done";
    removeJob(unwrapJob(job.data()));
    emit jobDone(job);
}

void JobController::removeJob(ThreadWeaver::JobInterface* job)
{
    if (!job)
        return;
    JobEntry entry;
    std::vector<ThreadWeaver::JobPointer> released;
    {
        std::lock_guard<std::mutex> lock(m_registryLock);
        auto it = m_jobs.find(job);
        if (it == m_jobs.end())
            return;
        entry = it->second;
        m_jobs.erase(it);
        std::lock_guard<std::mutex> driveLock(m_driveLock);
        for (auto drive = m_driveJobs.begin(); drive != m_driveJobs.end();) {
            auto& jobs = drive->second;
            auto found =
                std::find_if(jobs.begin(), jobs.end(), [job](const ThreadWeaver::JobPointer& p) {
                    return unwrapJob(p.data()) == job;
                });
            if (found != jobs.end()) {
                released.push_back(*found);
                jobs.erase(found);
            }
            if (jobs.empty())
                drive = m_driveJobs.erase(drive);
            else
                ++drive;
        }
    }
    if (QSharedPointer<JobEndBeacon> beacon = entry.beacon.toStrongRef()) {
        beacon->m_active = false;
        emit beacon->done();
    }
}
