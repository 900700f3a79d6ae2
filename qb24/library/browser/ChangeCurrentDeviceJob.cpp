#include "library/browser/ChangeCurrentDeviceJob.h"

#include "library/browser/DeviceHost.h"
#include "library/browser/DevicesController.h"
#include "library/browser/JobPause.h"
#include "library/controllers/DriveReleaseStep.h"
#include "library/jobs/JobController.h"
#include "tables/LoggingCategories.h"

#include <QElapsedTimer>
#include <QThreadPool>

ChangeCurrentDeviceJob::ChangeCurrentDeviceJob(QString oldDevicePath, QString newDevicePath,
                                               zul::refptr<DevicesController> devices)
    : m_oldDevicePath(std::move(oldDevicePath)), m_newDevicePath(std::move(newDevicePath)),
      m_devices(std::move(devices))
{}

ChangeCurrentDeviceJob::~ChangeCurrentDeviceJob() = default;

void ChangeCurrentDeviceJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread*)
{
    if (!m_devices || !m_devices->withHost([](DeviceHost* host) { return host != nullptr; }))
        return;
    reportProgress(self, -1.0f);

    qCInfo(lcBrellix) << "Waiting for threadpools to finish ...";
    QElapsedTimer elapsed;
    elapsed.start();
    QThreadPool::globalInstance()->waitForDone();
    qCDebug(lcBrellix) << "* Multi:" << elapsed.elapsed();

    // Only jobs hold a switch up; loaded tracks and the rest do not.
    while (true) {
        if (abortFlag())
            return;
        const int blockers = m_devices->ejectionBlockersForPath(m_oldDevicePath);
        if (!(blockers & DevicesController::BLOCKED_BY_RUNNING_JOBS))
            break;
        m_devices->withHost([this](DeviceHost* host) {
            if (zul::refptr<JobController> jobs = host ? host->jobController() : nullptr) {
                jobs->abortJobsOfDevice(m_oldDevicePath);
                jobs->abortJobsOfDevice(QString::fromLatin1(DriveReleaseStep::kAllDrives));
            }
            return 0;
        });
        reportProgressMessage(self, QStringLiteral("Waiting ..."));
        if (!pauseUnlessAborted(*this, m_devices->timing().switchPoll))
            return;
    }

    reportProgressMessage(self, QStringLiteral("Switching"));
    const bool done = m_devices->withHost([this](DeviceHost* host) {
        if (!host)
            return false;
        host->switchCurrentDevice(m_oldDevicePath, m_newDevicePath);
        return true;
    });
    m_switched.store(done);
}
