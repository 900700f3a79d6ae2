#include "library/jobs/JobController.h"

#include "library/jobs/FakeJob.h"
#include "library/jobs/Job.h"
#include "library/jobs/JobEndBeacon.h"
#include "library/jobs/JobManagementDecorator.h"
#include "library/jobs/JobMonitorNode.h"
#include "library/jobs/JobProperties.h"
#include "library/jobs/ProgressCarrier.h"
#include "library/jobs/QObjectProgressDecorator.h"
#include "library/jobs/SequenceWithProgress.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QRandomGenerator>
#include <QThread>

#include <algorithm>

#include <threadweaver/qobjectdecorator.h>
#include <threadweaver/queue.h>
#include <threadweaver/resourcerestrictionpolicy.h>

using namespace jobproperties;

namespace {

// Deletes the chain on its own thread: its last holder may be a worker thread.
void deleteProgressDecorator(ThreadWeaver::JobInterface* job)
{
    auto* decorator = static_cast<QObjectProgressDecorator*>(job);
    if (decorator->thread() == QThread::currentThread())
        delete decorator;
    else
        decorator->deleteLater();
}

State emptyNameList()
{
    return State::makeStringList(QStringList());
}

} // namespace

JobController::JobController(StateMap* stateMap)
    : QObject(nullptr), StateNode(nullptr, "Jobs", stateMap, 0),
      m_queue(new ThreadWeaver::Queue(static_cast<QObject*>(nullptr)))
{
    qRegisterMetaType<ThreadWeaver::JobPointer>("ThreadWeaver::JobPointer");
    m_dequeueJob = createProperty("DequeueJob", State::createEmptyString(), Observe | Force);
    m_dequeueAllJobs =
        createProperty("DequeueAllJobs", State::createEmptyActionTrigger(), Observe | Force);
    m_cancelJob = createProperty("CancelJob", State::createEmptyString(), Observe | Force);
    m_cancelRunningJobs =
        createProperty("CancelRunningJobs", State::createEmptyActionTrigger(), Observe | Force);
    m_cancelAllJobs =
        createProperty("CancelAllJobs", State::createEmptyActionTrigger(), Observe | Force);
    m_enqueuedJobs = createProperty("EnqueuedJobs", emptyNameList(), Force);
    m_runningJobs = createProperty("RunningJobs", emptyNameList(), Force);
    m_highPriorityJobs = createProperty("HighPriorityJobs", emptyNameList(), Force);
    m_allJobs = createProperty("AllJobs", emptyNameList(), Force);
    m_spawnFakeJobs =
        createProperty("SpawnFakeJobs", State::createEmptyActionTrigger(), Observe | Force);
    connectLogging();
}

JobController::~JobController()
{
    for (const zul::refptr<Property>& property :
         {m_dequeueJob, m_dequeueAllJobs, m_cancelJob, m_cancelRunningJobs, m_cancelAllJobs,
          m_spawnFakeJobs}) {
        if (property)
            property->removeObserver(this);
    }
    cancelAllJobs();
    ThreadWeaver::Queue* queue = m_queue;
    queue->finish();
    m_queue = nullptr;
    if (queue->thread() == QThread::currentThread())
        delete queue;
    else
        queue->deleteLater();
    flushDequeued();
    std::map<ThreadWeaver::JobInterface*, JobEntry> jobs;
    std::map<QString, std::vector<ThreadWeaver::JobPointer>> drives;
    {
        std::lock_guard<std::mutex> lock(m_registryLock);
        jobs.swap(m_jobs);
        std::lock_guard<std::mutex> driveLock(m_driveLock);
        drives.swap(m_driveJobs);
    }
    for (auto& entry : jobs) {
        releasePolicy(entry.first);
        if (entry.second.monitor)
            entry.second.monitor->leave();
    }
}

void JobController::releasePolicy(ThreadWeaver::JobInterface* job)
{
    // The job may outlive the controller (its caller holds it), and ThreadWeaver tells a job's
    // policies when the job is destroyed: it must not know this controller's policy any more.
    // ThreadWeaver has freed the policy before it reported the job's end.
    QMutex* mutex = job->mutex();
    if (mutex)
        mutex->lock();
    job->removeQueuePolicy(&m_policy);
    if (mutex)
        mutex->unlock();
}

void JobController::connectLogging()
{
    if (lcBrellixJobcontroller().isDebugEnabled()) {
        connect(this, &JobController::jobProgress, this,
                [](ThreadWeaver::JobPointer job, float progress) {
                    qCDebug(lcBrellixJobcontroller)
                        << "[" << job.data() << "] Progress:" << progress;
                });
        connect(this, &JobController::jobProgressMessage, this,
                [](ThreadWeaver::JobPointer job, const QString& message) {
                    qCDebug(lcBrellixJobcontroller)
                        << "[" << job.data() << "] Progress message:" << message;
                });
    }
}

ThreadWeaver::JobInterface* JobController::unwrapJob(ThreadWeaver::JobInterface* job)
{
    return innermostJob(job);
}

namespace {

// Hands the drive registry to a program job, or to every element of a weighted sequence.
void handDrivesInUse(ThreadWeaver::JobInterface* job, DrivesInUseInterface* drives)
{
    ThreadWeaver::JobInterface* inner = innermostJob(job);
    if (auto* programJob = dynamic_cast<Job*>(inner)) {
        programJob->setDrivesInUse(drives);
    } else if (auto* sequence = dynamic_cast<SequenceWithProgress*>(inner)) {
        for (const ThreadWeaver::JobPointer& element : sequence->elements())
            handDrivesInUse(element.data(), drives);
    }
}

} // namespace

void JobController::setDrivesInUse(ThreadWeaver::JobInterface* job)
{
    handDrivesInUse(job, this);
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
    if (blocksAllOtherJobs)
        m_policy.registerBlockingJob(inner);
    // The controller's policy comes last, after any restriction the caller gave the job.
    assignQueuePolicyLocked(inner, &m_policy);
    setDrivesInUse(job.data());

    auto* qobjectDecorator = new ThreadWeaver::QObjectDecorator(job.data(), false, nullptr);
    connect(qobjectDecorator, &ThreadWeaver::QObjectDecorator::started, this,
            &JobController::onJobStarted);
    connect(qobjectDecorator, &ThreadWeaver::QObjectDecorator::failed, this,
            &JobController::onJobFailed);
    connect(qobjectDecorator, &ThreadWeaver::QObjectDecorator::done, this,
            &JobController::onJobDone);
    auto* management = new JobManagementDecorator(qobjectDecorator, true);
    connect(management, &JobManagementDecorator::jobAboutToBeDequeued, this,
            &JobController::onJobAboutToBeDequeued, Qt::DirectConnection);
    auto* progress = new QObjectProgressDecorator(management, true, nullptr);
    // The chain keeps the caller's job alive: a worker may still be inside the job's execution
    // when its end has been reported and every other holder let go of it.
    progress->keepJobAlive(job);
    connect(progress, &QObjectProgressDecorator::progressChanged, this,
            &JobController::jobProgress);
    connect(progress, &QObjectProgressDecorator::progressMessageChanged, this,
            &JobController::jobProgressMessage);
    const ThreadWeaver::JobPointer queued(static_cast<ThreadWeaver::JobInterface*>(progress),
                                          &deleteProgressDecorator);

    // Deleted later: a caller may let go of it from a slot of its own done().
    QSharedPointer<JobEndBeacon> beacon(new JobEndBeacon(this, inner), &QObject::deleteLater);
    if (auto* sequence = dynamic_cast<SequenceWithProgress*>(inner))
        sequence->setSelf(queued.toWeakRef());

    QString name;
    {
        std::lock_guard<std::mutex> lock(m_registryLock);
        ++m_jobCounter;
        name = QStringLiteral("Job_%1").arg(m_jobCounter);
        JobEntry entry;
        entry.decorator = queued;
        entry.progress = progress;
        entry.monitor = zul::refptr<JobMonitorNode>(
            new JobMonitorNode(queued, displayName, iconName, this, name.toStdString(),
                               stateMap().get(), interruptable));
        connect(progress, &QObjectProgressDecorator::progressChanged, entry.monitor.get(),
                &JobMonitorNode::onJobProgress);
        connect(progress, &QObjectProgressDecorator::progressMessageChanged, entry.monitor.get(),
                &JobMonitorNode::onJobProgressMessage);
        entry.name = name;
        entry.displayName = displayName;
        entry.beacon = beacon;
        m_jobs[inner] = entry;
        m_queue->enqueue(queued);
    }
    appendEntry(m_enqueuedJobs, name);
    if (job->priority() > 100)
        appendEntry(m_highPriorityJobs, name);
    appendEntry(m_allJobs, name);
    return beacon;
}

bool JobController::entryOf(ThreadWeaver::JobInterface* job, JobEntry& entry) const
{
    std::lock_guard<std::mutex> lock(m_registryLock);
    auto it = m_jobs.find(unwrapJob(job));
    if (it == m_jobs.end())
        return false;
    entry = it->second;
    return true;
}

bool JobController::dequeueJob(ThreadWeaver::JobInterface* job)
{
    ThreadWeaver::JobInterface* inner = unwrapJob(job);
    JobEntry entry;
    if (!entryOf(inner, entry) || !m_queue)
        return false;
    const bool dequeued = m_queue->dequeue(entry.decorator);
    flushDequeued();
    if (dequeued)
        removeJob(inner);
    return dequeued;
}

void JobController::onJobAboutToBeDequeued(ThreadWeaver::JobInterface* job)
{
    qCDebug(lcBrellixJobcontroller) << "[" << job << "] Job is being dequed";
    {
        std::lock_guard<std::mutex> lock(m_dequeuedLock);
        m_dequeued.push_back(unwrapJob(job));
    }
    // A dequeue that none of ours started is finished on the next turn of the event loop.
    QMetaObject::invokeMethod(this, [this] { flushDequeued(); }, Qt::QueuedConnection);
}

void JobController::flushDequeued()
{
    std::vector<ThreadWeaver::JobInterface*> dequeued;
    {
        std::lock_guard<std::mutex> lock(m_dequeuedLock);
        dequeued.swap(m_dequeued);
    }
    for (ThreadWeaver::JobInterface* job : dequeued)
        removeJob(job);
}

void JobController::cancelAllJobs()
{
    const auto snapshot = [this] {
        std::vector<std::pair<ThreadWeaver::JobInterface*, ThreadWeaver::JobPointer>> jobs;
        std::lock_guard<std::mutex> lock(m_registryLock);
        for (const auto& entry : m_jobs)
            jobs.emplace_back(entry.first, entry.second.decorator);
        return jobs;
    };
    // The waiting jobs leave first: a running job that stops frees its place, and a waiting job
    // would take it before its own turn came.
    for (const auto& job : snapshot()) {
        if (job.second->status() == ThreadWeaver::JobInterface::Status_Running)
            continue;
        job.second->requestAbort();
        dequeueJob(job.first);
    }
    for (const auto& job : snapshot()) {
        job.second->requestAbort();
        dequeueJob(job.first);
        m_policy.forgetWaitingJob(job.first);
    }
}

void JobController::dequeueAllJobs()
{
    if (!m_queue)
        return;
    m_queue->dequeue();
    flushDequeued();
    QStringList all = entries(m_allJobs);
    for (const QString& name : entries(m_enqueuedJobs))
        all.removeOne(name);
    setEntries(m_allJobs, all);
    setEntries(m_enqueuedJobs, QStringList());
}

void JobController::cancelRunningJobs()
{
    std::vector<ThreadWeaver::JobPointer> running;
    {
        std::lock_guard<std::mutex> lock(m_registryLock);
        for (const auto& entry : m_jobs) {
            if (entry.second.decorator->status() == ThreadWeaver::JobInterface::Status_Running)
                running.push_back(entry.second.decorator);
        }
    }
    for (const ThreadWeaver::JobPointer& job : running)
        job->requestAbort();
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
    JobEntry entry;
    return entryOf(job, entry) ? entry.displayName : QString();
}

QString JobController::nameOf(ThreadWeaver::JobInterface* job) const
{
    JobEntry entry;
    return entryOf(job, entry) ? entry.name : QString();
}

zul::refptr<JobMonitorNode> JobController::monitorOf(ThreadWeaver::JobInterface* job) const
{
    JobEntry entry;
    return entryOf(job, entry) ? entry.monitor : zul::refptr<JobMonitorNode>();
}

ThreadWeaver::JobInterface* JobController::jobNamed(const QString& name) const
{
    std::lock_guard<std::mutex> lock(m_registryLock);
    for (const auto& entry : m_jobs) {
        if (entry.second.name == name)
            return entry.first;
    }
    return nullptr;
}

QByteArray JobController::jobError() const
{
    return m_jobError;
}

// ---- "/Jobs" commands ------------------------------------------------------------------------

void JobController::stateChanged(Property* property)
{
    if (!property)
        return;
    if (property == m_dequeueJob.get() || property == m_cancelJob.get()) {
        const zul::refptr<Property> command(property);
        const QString name = text(command);
        if (name.isEmpty())
            return;
        if (ThreadWeaver::JobInterface* job = jobNamed(name)) {
            if (property == m_cancelJob.get()) {
                JobEntry entry;
                if (entryOf(job, entry))
                    entry.decorator->requestAbort();
            }
            dequeueJob(job);
        }
        setText(command, QString());
        return;
    }
    const zul::refptr<Property> trigger(property);
    if (!isOn(trigger))
        return;
    if (property == m_dequeueAllJobs.get())
        dequeueAllJobs();
    else if (property == m_cancelRunningJobs.get())
        cancelRunningJobs();
    else if (property == m_cancelAllJobs.get())
        cancelAllJobs();
    else if (property == m_spawnFakeJobs.get())
        spawnFakeJobs();
    else
        return;
    setOn(trigger, false);
}

void JobController::spawnFakeJobs()
{
    struct Kind
    {
        const char* icon;
        const char* displayName;
    };
    static const Kind kinds[] = {
        {"Default", "Default"},
        {"AddTracks", "Add Tracks"},
        {"RemoveTracks", "Remove Tracks"},
        {"AnalyzeTracks", "Analyze Tracks"},
        {"UpdateITunes", "Import iTunes Library"},
        {"UpdateSerato", "Import Serato Library"},
        {"UpdateTraktor", "Import Traktor Library"},
        {"UpdateRekordBox", "Import RekordBox Library"},
        {"SyncModifiedTracks", "Sync modified tracks of Zedovu"},
        {"ReimportMetadata", "Re-import track information"},
    };
    // Adding and removing tracks never run together, nor syncing and the default kind.
    static ThreadWeaver::ResourceRestrictionPolicy tracksPolicy(1);
    static ThreadWeaver::ResourceRestrictionPolicy syncPolicy(1);
    QRandomGenerator* random = QRandomGenerator::global();
    const int count = int(random->bounded(10)) + 1;
    for (int i = 0; i < count; ++i) {
        const Kind& kind = kinds[random->bounded(10)];
        const QString icon = QString::fromLatin1(kind.icon);
        auto job = QSharedPointer<FakeJob>::create();
        if (icon == QLatin1String("AddTracks") || icon == QLatin1String("RemoveTracks"))
            assignQueuePolicyLocked(job.data(), &tracksPolicy);
        else if (icon == QLatin1String("SyncModifiedTracks") || icon == QLatin1String("Default"))
            assignQueuePolicyLocked(job.data(), &syncPolicy);
        enqueueJob(job, QString::fromLatin1(kind.displayName), icon,
                   icon != QLatin1String("ReimportMetadata"), false);
    }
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

// ---- Job starts and ends ---------------------------------------------------------------------

void JobController::onJobStarted(ThreadWeaver::JobPointer job)
{
    JobEntry entry;
    if (entryOf(job.data(), entry)) {
        removeEntry(m_enqueuedJobs, entry.name);
        appendEntry(m_runningJobs, entry.name);
        entry.monitor->markRunning();
        qCDebug(lcBrellixJobcontroller)
            << "[" << job.data() << "] Job" << entry.displayName << "Started";
    }
    emit jobStarted(job);
}

void JobController::onJobFailed(ThreadWeaver::JobPointer job)
{
    if (!job)
        return;
    JobEntry entry;
    if (entryOf(job.data(), entry))
        entry.monitor->markFailed();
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
    JobEntry entry;
    if (entryOf(job.data(), entry))
        entry.monitor->markDone();
    removeJob(unwrapJob(job.data()));
    emit jobDone(job);
}

void JobController::removeJob(ThreadWeaver::JobInterface* job)
{
    job = unwrapJob(job);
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
        // Late reports of the ending job reach nobody.
        disconnect(entry.progress, nullptr, this, nullptr);
        disconnect(entry.progress, nullptr, entry.monitor.get(), nullptr);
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
        m_policy.forgetWaitingJob(job);
    }
    releasePolicy(job);
    for (const zul::refptr<Property>& list :
         {m_enqueuedJobs, m_runningJobs, m_highPriorityJobs, m_allJobs})
        removeEntry(list, entry.name);
    entry.monitor->leave();
    if (QSharedPointer<JobEndBeacon> beacon = entry.beacon.toStrongRef()) {
        beacon->m_active = false;
        emit beacon->done();
    }
}
