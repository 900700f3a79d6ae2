#include "library/browser/EjectDriveJob.h"

#include "devices/zulDeviceHotPlugger.h"
#include "didiro/Configuration.h"
#include "librarian/Librarian.h"
#include "library/browser/DeviceHost.h"
#include "library/browser/DevicesController.h"
#include "library/browser/JobPause.h"
#include "library/controllers/DriveReleaseStep.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobProperties.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

using namespace jobproperties;

namespace {

constexpr int kReleaseAttempts = 10;
constexpr int kUnmountAttempts = 30;
// The longest wait for the hot plugger's answer to one accepted unmount.
constexpr std::chrono::seconds kUnmountAnswerTimeout{30};

void setNumber(const zul::refptr<Property>& property, int value)
{
    if (const auto number = translatorOf<IntegerTranslator>(property)) {
        if (number->unnormalizedValue() != value)
            number->setUnnormalized(value);
    }
}

} // namespace

// Notices that the drive went away while the job still runs.
class EjectDriveJob::DeviceRemovalDetector : public zulDeviceHotPluggerObserver
{
public:
    explicit DeviceRemovalDetector(QString path) : m_path(std::move(path)) {}
    void notifyDeviceChanged(NotificationType type, QString path) override
    {
        if (path == m_path && (type == USBDeviceRemoved || type == USBDeviceRemovedDelayed ||
                               type == StorageDeviceRemoved))
            removed.store(true);
    }
    bool notifyDeviceEjectionRequested(QString) override { return true; }
    void notifyUnsupportedStorageDeviceDetected(QString) override {}
    void notifyDeviceEjectionFailed(QString) override {}

    std::atomic<bool> removed{false};

private:
    const QString m_path;
};

// The outcome of one unmount attempt, handed from the hot plugger's thread to the job.
class EjectDriveJob::HotPlugObserver : public zulDeviceHotPluggerObserver
{
public:
    explicit HotPlugObserver(QString path) : m_path(std::move(path)) {}
    void notifyDeviceChanged(NotificationType, QString path) override
    {
        if (path != m_path)
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_condition.notify_one();
    }
    bool notifyDeviceEjectionRequested(QString) override { return true; }
    void notifyUnsupportedStorageDeviceDetected(QString) override {}
    void notifyDeviceEjectionFailed(QString path) override
    {
        if (path != m_path)
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_failed = true;
            m_done = true;
        }
        m_condition.notify_one();
    }
    // Waits for the outcome, in slices so that an abort ends the wait; true when the drive
    // went away without a failure.
    bool waitForOutcome(const Job& job)
    {
        const auto end = std::chrono::steady_clock::now() + kUnmountAnswerTimeout;
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_done && !job.abortFlag() && std::chrono::steady_clock::now() < end)
            m_condition.wait_for(lock, std::chrono::milliseconds(50));
        return m_done && !m_failed;
    }

private:
    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_failed = false;
    bool m_done = false;
};

EjectDriveJob::EjectDriveJob(zul::refptr<DevicesController> devices, StateMap* stateMap,
                             QString devicePath, bool fromExternalRequest, bool wasCurrentDevice)
    : m_devices(std::move(devices)), m_stateMap(stateMap), m_devicePath(std::move(devicePath)),
      m_fromExternalRequest(fromExternalRequest), m_wasCurrentDevice(wasCurrentDevice)
{
    m_deviceRootPath = m_devicePath;
    if (m_devices) {
        m_devices->withHost([this](DeviceHost* host) {
            if (host && host->librarian())
                m_deviceRootPath = QString::fromStdString(
                    host->librarian()->getDeviceRootPath(m_devicePath.toStdString()));
            if (host)
                m_hotPlugger = zul::refptr<zulDeviceHotPlugger>(host->hotPlugger());
            return 0;
        });
    }
    if (m_stateMap)
        m_numberOfDecks = int(std::min(Configuration::numberOfDecks(m_stateMap.get()), 64u));
    m_removalDetector = std::make_unique<DeviceRemovalDetector>(m_devicePath);
    if (m_hotPlugger)
        m_hotPlugger->addObserver(m_removalDetector.get());
}

EjectDriveJob::~EjectDriveJob()
{
    if (m_hotPlugger)
        m_hotPlugger->removeObserver(m_removalDetector.get());
}

void EjectDriveJob::releaseUsers() const
{
    zul::refptr<DevicesController> devices = m_devices;
    DriveReleaseStep::Owner owner;
    owner.driveUsageFlags = [devices](const QString& path) {
        return devices->ejectionBlockersForPath(path);
    };
    owner.abortJobsOfDevice = [devices](const QString& path) {
        devices->withHost([&path](DeviceHost* host) {
            if (zul::refptr<JobController> jobs = host ? host->jobController() : nullptr)
                jobs->abortJobsOfDevice(path);
            return 0;
        });
    };
    DriveReleaseStep(m_stateMap.get(), m_numberOfDecks, owner, devices->timing().settleTime)
        .run(m_deviceRootPath);
}

bool EjectDriveJob::unmountOnce()
{
    HotPlugObserver observer(m_deviceRootPath);
    if (!m_hotPlugger->addObserver(&observer))
        return false;
    qCInfo(lcDevicemanagerHotplugger) << "Trying to unmount path:" << m_deviceRootPath;
    if (!m_deviceRootPath.isEmpty() && m_hotPlugger->deviceForPath(m_deviceRootPath))
        (void)m_hotPlugger->notifyObserversDeviceEjectionRequested(m_deviceRootPath);
    const DevicesController::Unmounter unmount = m_devices->unmounter();
    const bool accepted = unmount && unmount(m_deviceRootPath);
    const bool unmounted = accepted && observer.waitForOutcome(*this);
    m_hotPlugger->removeObserver(&observer);
    return unmounted;
}

void EjectDriveJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread*)
{
    if (!m_devices || !m_stateMap)
        return;
    QString displayName = QStringLiteral("(Unknown)");
    if (m_hotPlugger) {
        if (const UDisksDevicePointer device = m_hotPlugger->deviceForPath(m_deviceRootPath))
            displayName = device->displayName;
    }
    auto property = [this](const char* path) { return m_stateMap->findProperty(path); };
    const zul::refptr<Property> currentDevice =
        property("/Client/Librarian/DevicesController/CurrentDevice");
    const zul::refptr<Property> name =
        property("/Client/Librarian/DevicesController/NameOfDeviceBeingEjected");
    const zul::refptr<Property> inProgress =
        property("/Client/Librarian/DevicesController/EjectionInProgress");
    const zul::refptr<Property> blocker =
        property("/Client/Librarian/DevicesController/EjectionBlocker");
    const zul::refptr<Property> force =
        property("/Client/Librarian/DevicesController/ForceEjection");
    const zul::refptr<Property> failed =
        property("/Client/Librarian/DevicesController/EjectionFailed");

    reportProgressMessage(self, QStringLiteral("Preparing ejection of %1").arg(displayName));
    // Whatever the end, the published ejection goes back to its rest values.
    struct Restore
    {
        std::function<void()> run;
        ~Restore() { run(); }
    } restore{[&] {
        setOn(failed, false);
        setOn(force, false);
        setNumber(blocker, 0);
        setText(name, QString());
        setOn(inProgress, false);
    }};
    setText(name, displayName);
    setOn(inProgress, true);
    const QString current = text(currentDevice);
    if (!current.isEmpty()) {
        const QString currentRoot = m_devices->withHost([&current](DeviceHost* host) {
            return host && host->librarian()
                       ? QString::fromStdString(
                             host->librarian()->getDeviceRootPath(current.toStdString()))
                       : current;
        });
        if (currentRoot == m_deviceRootPath)
            setText(currentDevice, QString());
    }

    const DevicesController::Timing& timing = m_devices->timing();
    while (true) {
        // The users of the drive.
        while (true) {
            if (m_removalDetector->removed.load()) {
                releaseUsers();
                return;
            }
            const int blockers = m_devices->ejectionBlockersForPath(m_deviceRootPath);
            setNumber(blocker, blockers);
            if (abortFlag()) {
                m_wasCancelled.store(true);
                return;
            }
            if (blockers == DevicesController::NOT_BLOCKED)
                break;
            pauseUnlessAborted(*this, timing.blockerPoll);
            if (isOn(force))
                releaseUsers();
        }

        if (m_hotPlugger) {
            reportProgressMessage(self, QStringLiteral("Ejecting %1").arg(displayName));
            bool released = false;
            for (int attempt = 1; attempt <= kReleaseAttempts && !abortFlag(); ++attempt) {
                released = m_devices->withHost([this](DeviceHost* host) {
                    return host && host->releaseDevice(m_deviceRootPath);
                });
                if (released || attempt == kReleaseAttempts)
                    break;
                pauseUnlessAborted(*this, timing.retryPause);
            }
            if (released && !abortFlag()) {
                if (m_fromExternalRequest) {
                    // The hot plugger that asked unmounts the drive itself.
                    m_ejected.store(true);
                    return;
                }
                bool removed = false;
                for (int attempt = 1; attempt <= kUnmountAttempts && !abortFlag(); ++attempt) {
                    if (m_removalDetector->removed.load()) {
                        removed = true;
                        break;
                    }
                    if (unmountOnce()) {
                        m_ejected.store(true);
                        return;
                    }
                    if (attempt < kUnmountAttempts) {
                        pauseUnlessAborted(*this, timing.retryPause);
                        continue;
                    }
                    setOn(failed, true);
                    // The library keeps using the drive that stayed.
                    m_devices->withHost([this](DeviceHost* host) {
                        if (host)
                            host->addDevice(m_deviceRootPath);
                        return 0;
                    });
                    if (abortFlag())
                        m_wasCancelled.store(true);
                }
                if (removed && !abortFlag()) {
                    m_devices->withHost([](DeviceHost* host) {
                        if (host)
                            host->setDeviceEjectedImproperly(true, QString());
                        return 0;
                    });
                    m_endedByRemoval.store(true);
                }
            }
        }
        if (m_endedByRemoval.load())
            return;
        // A failed unmount waits for the user's cancel.
        while (isOn(failed) && !abortFlag())
            pauseUnlessAborted(*this, timing.blockerPoll);
        // Without a hot plugger, or with a release refused every time, the next pass comes
        // after a pause rather than at once.
        pauseUnlessAborted(*this, timing.blockerPoll);
    }
}
