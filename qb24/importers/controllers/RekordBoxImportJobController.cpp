#include "importers/controllers/RekordBoxImportJobController.h"

#include "importers/jobs/RekordBoxImportJob.h"
#include "importers/rekordbox/PDBReader.h"
#include "librarian/Database.h"
#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/Information.h"
#include "librarian/Librarian.h"
#include "library/jobs/JobController.h"
#include "tables/LoggingCategories.h"

#include <QLoggingCategory>

#include <cmath>

#include <threadweaver/qobjectdecorator.h>
#include <threadweaver/resourcerestrictionpolicy.h>

namespace {

Q_LOGGING_CATEGORY(lcRekordboxImportController, "zul.brellix.jobcontroller.rekordboximport")

// One device import at a time, for every job of the controller.
ThreadWeaver::ResourceRestrictionPolicy& importPolicy()
{
    static ThreadWeaver::ResourceRestrictionPolicy policy(1);
    return policy;
}

bool fuzzyEqual(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

RekordBoxImportJob* importJobOf(const ThreadWeaver::JobPointer& job)
{
    return dynamic_cast<RekordBoxImportJob*>(JobController::unwrapJob(job.data()));
}

} // namespace

RekordBoxImportJobController::RekordBoxImportJobController(
    zul::INode* parent, StateMap* map, std::shared_ptr<librarian::Librarian> librarian,
    zul::weakptr<JobController> jobController, QObject* owner)
    : QObject(owner), StateNode(parent, "RekordBoxImportJobController", map, AddToParent),
      m_librarian(std::move(librarian)), m_jobController(std::move(jobController))
{
    if (const zul::refptr<JobController> jobs = m_jobController.lock()) {
        // The job controller's progress decorator carries every job's reports; this
        // controller follows those of its own job.
        connect(jobs.get(), &JobController::jobProgress, this,
                &RekordBoxImportJobController::onPropress, Qt::DirectConnection);
        connect(jobs.get(), &JobController::jobProgressMessage, this,
                &RekordBoxImportJobController::onPropressMessage, Qt::DirectConnection);
    }
}

RekordBoxImportJobController::~RekordBoxImportJobController() = default;

double RekordBoxImportJobController::progress() const
{
    std::lock_guard<std::mutex> lock(m_progressMutex);
    return m_progress;
}

QString RekordBoxImportJobController::progressMessage() const
{
    std::lock_guard<std::mutex> lock(m_progressMutex);
    return m_progressMessage;
}

void RekordBoxImportJobController::setProgress(double progress)
{
    {
        std::lock_guard<std::mutex> lock(m_progressMutex);
        if (fuzzyEqual(progress, m_progress))
            return;
        m_progress = progress;
    }
    emit progressChanged(progress);
}

void RekordBoxImportJobController::setProgressMessage(QString message)
{
    {
        std::lock_guard<std::mutex> lock(m_progressMutex);
        if (message == m_progressMessage)
            return;
        m_progressMessage = message;
    }
    emit progressMessageChanged(message);
}

bool RekordBoxImportJobController::isTracked(const ThreadWeaver::JobPointer& job) const
{
    std::lock_guard<std::mutex> lock(m_jobMutex);
    return m_runningJob && job &&
           JobController::unwrapJob(job.data()) == JobController::unwrapJob(m_runningJob.data());
}

void RekordBoxImportJobController::onPropress(ThreadWeaver::JobPointer self, float progress)
{
    if (isTracked(self))
        setProgress(double(progress));
}

void RekordBoxImportJobController::onPropressMessage(ThreadWeaver::JobPointer self,
                                                     QString message)
{
    if (isTracked(self))
        setProgressMessage(message);
}

void RekordBoxImportJobController::setQueueNotifications(bool queueNotifications)
{
    if (queueNotifications == m_queueNotifications)
        return;
    m_queueNotifications = queueNotifications;
    emit queueNotificationsChanged(queueNotifications);
    if (queueNotifications)
        return;
    QStringList taken;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        taken.swap(m_queued);
    }
    for (const QString& path : taken) {
        if (m_queueNotifications)
            queueImportRequest(path);
        else
            checkImportRequest(path);
    }
}

void RekordBoxImportJobController::queueImportRequest(const QString& devicePath)
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queued.append(devicePath);
}

int RekordBoxImportJobController::exportReadCounter(const QString& devicePath)
{
    PDBReader reader(devicePath);
    return reader.readCounter();
}

int RekordBoxImportJobController::storedReadCounter(const QString& devicePath) const
{
    if (!m_librarian)
        return 0;
    const std::shared_ptr<librarian::Device> device =
        m_librarian->getDeviceForPath(devicePath.toStdString());
    const std::shared_ptr<librarian::Database> database =
        device ? device->getDatabase(librarian::MainDatabase) : nullptr;
    const auto connection = database ? database->getMetaDataConnection() : nullptr;
    librarian::Information information;
    if (!connection || information.load(*connection) != librarian::Success)
        return 0;
    return information.lastRekordBoxLibraryImportReadCounter.getValue();
}

bool RekordBoxImportJobController::wasRekordBoxDatabaseImportedBefore(QString devicePath)
{
    return storedReadCounter(devicePath) != 0;
}

void RekordBoxImportJobController::checkImportRequest(const QString& devicePath)
{
    const int counter = exportReadCounter(devicePath);
    if (counter == -1 || counter != storedReadCounter(devicePath))
        emit requestChanged(devicePath);
}

void RekordBoxImportJobController::start(QString devicePath)
{
    auto* job = new RekordBoxImportJob(m_librarian, devicePath);
    assignQueuePolicyLocked(job, &importPolicy());
    auto* decorator = new ThreadWeaver::QObjectDecorator(job, true);
    const ThreadWeaver::JobPointer pointer(decorator);
    connect(decorator, &ThreadWeaver::QObjectDecorator::started, this,
            &RekordBoxImportJobController::onJobStarted);
    connect(decorator, &ThreadWeaver::QObjectDecorator::done, this,
            &RekordBoxImportJobController::onJobFinished);
    if (const zul::refptr<JobController> jobs = m_jobController.lock())
        jobs->enqueueJob(pointer, QStringLiteral("RekordBox Import"), QStringLiteral("Default"),
                         true, false);
    if (m_hooks.block)
        m_hooks.block(devicePath);
    if (m_hooks.deviceName) {
        const QString name = m_hooks.deviceName(devicePath);
        if (name != m_deviceName) {
            m_deviceName = name;
            emit currentlyProcessedDeviceNameChanged(name);
        }
    }
}

void RekordBoxImportJobController::abortRunningJob()
{
    std::lock_guard<std::mutex> lock(m_jobMutex);
    if (m_runningJob)
        m_runningJob->requestAbort();
}

void RekordBoxImportJobController::onJobStarted(ThreadWeaver::JobPointer job)
{
    std::lock_guard<std::mutex> lock(m_jobMutex);
    if (m_runningJob)
        qCWarning(lcRekordboxImportController)
            << "Received started signal but there is already a running job";
    m_runningJob = job;
    if (RekordBoxImportJob* import = importJobOf(job))
        emit jobStateChanged(true, import->rootPath());
}

void RekordBoxImportJobController::recordImport(const QString& devicePath)
{
    if (!m_librarian)
        return;
    const std::shared_ptr<librarian::Device> device =
        m_librarian->getDeviceForPath(devicePath.toStdString());
    const std::shared_ptr<librarian::Database> database =
        device ? device->getDatabase(librarian::MainDatabase) : nullptr;
    const auto connection = database ? database->getMetaDataConnection() : nullptr;
    librarian::Information information;
    if (!connection || information.load(*connection) != librarian::Success)
        return;
    information.lastRekordBoxLibraryImportReadCounter.setValue(exportReadCounter(devicePath));
    const int rc = information.update(*connection);
    if (rc != librarian::Success)
        qCWarning(lcRekordboxImportController)
            << "Failure while storing RekordBox import information to database. Error code:" << rc;
}

void RekordBoxImportJobController::onJobFinished(ThreadWeaver::JobPointer job)
{
    bool ended = false;
    {
        std::lock_guard<std::mutex> lock(m_jobMutex);
        if (m_runningJob && job &&
            JobController::unwrapJob(job.data()) == JobController::unwrapJob(m_runningJob.data())) {
            QString devicePath;
            if (RekordBoxImportJob* import = importJobOf(job)) {
                devicePath = import->rootPath();
                const int status = import->status();
                if (status != ThreadWeaver::JobInterface::Status_Failed &&
                    status != ThreadWeaver::JobInterface::Status_Aborted) {
                    emit finished(devicePath);
                    recordImport(devicePath);
                }
                if (m_hooks.allow)
                    m_hooks.allow(devicePath);
            }
            emit jobStateChanged(false, devicePath);
            m_runningJob.clear();
            ended = true;
        } else if (m_runningJob) {
            qCWarning(lcRekordboxImportController) << "Received finished signal of untracked job";
        }
    }
    if (ended) {
        if (m_hooks.importEnded)
            m_hooks.importEnded();
        setProgress(0);
        setProgressMessage(QString());
    }
}
