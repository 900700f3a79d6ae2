#include "library/jobs/Job.h"

#include "library/jobs/ProgressInterface.h"

#include "tables/LoggingCategories.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <exception>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/exception.hpp>

Job::Job() = default;

Job::~Job() = default;

void Job::requestAbort()
{
    m_abortRequested.store(true);
}

void Job::reportFilesRemaining(ThreadWeaver::JobPointer self, unsigned index, unsigned size,
                               unsigned step)
{
    if (step == 0 || index % step != 0 || size == 0)
        return;
    reportProgressMessage(self, QStringLiteral("%1 files remaining").arg(size - index));
    reportProgress(self, float(index) / float(size));
}

void Job::setError(const QString& title, const QString& message)
{
    QJsonObject report;
    report.insert(QStringLiteral("title"), title);
    report.insert(QStringLiteral("message"), message);
    QMutexLocker lock(&m_textMutex);
    m_error = QJsonDocument(report).toJson(QJsonDocument::Compact);
}

QByteArray Job::error() const
{
    QMutexLocker lock(&m_textMutex);
    return m_error;
}

void Job::reportProgress(ThreadWeaver::JobPointer self, float progress)
{
    m_progress.store(progress);
    if (ProgressInterface* progressInterface = this->progressInterface())
        progressInterface->reportProgress(self, progress);
}

void Job::reportProgressMessage(ThreadWeaver::JobPointer self, const QString& message)
{
    {
        QMutexLocker lock(&m_textMutex);
        m_progressMessage = message;
    }
    if (ProgressInterface* progressInterface = this->progressInterface())
        progressInterface->reportProgressMessage(self, message);
}

void Job::reportProgress(float progress)
{
    ThreadWeaver::JobPointer self;
    {
        QMutexLocker lock(&m_textMutex);
        self = m_self.toStrongRef();
    }
    reportProgress(self, progress);
}

void Job::reportProgressMessage(const QString& message)
{
    ThreadWeaver::JobPointer self;
    {
        QMutexLocker lock(&m_textMutex);
        self = m_self.toStrongRef();
    }
    reportProgressMessage(self, message);
}

QString Job::progressMessage() const
{
    QMutexLocker lock(&m_textMutex);
    return m_progressMessage;
}

void Job::run(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread)
{
    {
        QMutexLocker lock(&m_textMutex);
        m_self = self.toWeakRef();
    }
    try {
        runJob(self, thread);
    } catch (const std::exception& exception) {
        qCWarning(lcBrellixJobcontroller) << "std::exception executing a Job" << exception.what();
        setStatus(Status_Failed);
    } catch (const boost::exception& exception) {
        qCWarning(lcBrellixJobcontroller) << "boost::exception executing a Job"
                                          << boost::diagnostic_information(exception).c_str();
        setStatus(Status_Failed);
    } catch (...) {
        qCWarning(lcBrellixJobcontroller) << "unknown exception executing a Job";
        setStatus(Status_Failed);
    }
}

void assignQueuePolicyLocked(ThreadWeaver::JobInterface* job, ThreadWeaver::QueuePolicy* policy)
{
    if (!job || !policy)
        return;
    QMutex* mutex = job->mutex();
    if (mutex)
        mutex->lock();
    job->assignQueuePolicy(policy);
    if (mutex)
        mutex->unlock();
}
