// RekordBoxImportJobController: the user interface's side of importing the Rekordbox export of a
// drive into that drive's own library. It tells whether a drive's export is new or changed since
// its last import (requestChanged; held back while queueNotifications is set), starts one
// RekordBoxImportJob at a time, publishes the running import's progress, text and drive name,
// aborts it on request, and records the export's read counter in the drive's library when an
// import succeeded. Node "RekordBoxImportJobController" under the library controller's node.
// Lives on the idle thread; progress reports may arrive on a worker thread.
#pragma once

#include "statemap/base/weakptr.h"
#include "statemap/tree/StateNode.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

#include <threadweaver/jobpointer.h>

class JobController;
class RekordBoxImportJob;

namespace librarian {
class Librarian;
}

class RekordBoxImportJobController : public QObject, public StateNode
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QString progressMessage READ progressMessage WRITE setProgressMessage NOTIFY
                   progressMessageChanged)
    Q_PROPERTY(QString currentlyProcessedDeviceName READ currentlyProcessedDeviceName NOTIFY
                   currentlyProcessedDeviceNameChanged)
    Q_PROPERTY(bool queueNotifications READ queueNotifications WRITE setQueueNotifications NOTIFY
                   queueNotificationsChanged)

public:
    // What the library controller does around an import (each may be empty): keep the drive
    // from being shared while it is imported and share it again after, give the drive's name,
    // and refresh the browser once an import ended.
    struct DriveHooks
    {
        std::function<void(const QString& drivePath)> block;
        std::function<void(const QString& drivePath)> allow;
        std::function<QString(const QString& drivePath)> deviceName;
        std::function<void()> importEnded;
    };

    RekordBoxImportJobController(zul::INode* parent, StateMap* map,
                                 std::shared_ptr<librarian::Librarian> librarian,
                                 zul::weakptr<JobController> jobController,
                                 QObject* owner = nullptr);
    ~RekordBoxImportJobController() override;

    void setDriveHooks(DriveHooks hooks) { m_hooks = std::move(hooks); }

    double progress() const;
    QString progressMessage() const;
    QString currentlyProcessedDeviceName() const { return m_deviceName; }
    bool queueNotifications() const { return m_queueNotifications; }

    // requestChanged when the drive's export is not the one imported last.
    void checkImportRequest(const QString& devicePath);
    // Holds the drive back until queueNotifications is cleared.
    void queueImportRequest(const QString& devicePath);
    // The read counter of the export the drive's library imported last; 0 when none.
    int storedReadCounter(const QString& devicePath) const;
    // The read counter of the drive's export; -1 when it cannot be read.
    static int exportReadCounter(const QString& devicePath);

signals:
    void jobStateChanged(bool running, QString devicePath);
    void progressChanged(double progress);
    void progressMessageChanged(QString progressMessage);
    void finished(QString devicePath);
    void requestChanged(QString devicePath);
    void currentlyProcessedDeviceNameChanged(QString currentlyProcessedDeviceName);
    void queueNotificationsChanged(bool queueNotifications);

public slots:
    void setProgress(double progress);
    void setProgressMessage(QString message);
    void start(QString devicePath);
    void abortRunningJob();
    void setQueueNotifications(bool queueNotifications);
    bool wasRekordBoxDatabaseImportedBefore(QString devicePath);
    void onPropress(ThreadWeaver::JobPointer self, float progress);
    void onPropressMessage(ThreadWeaver::JobPointer self, QString message);
    void onJobStarted(ThreadWeaver::JobPointer job);
    void onJobFinished(ThreadWeaver::JobPointer job);

private:
    bool isTracked(const ThreadWeaver::JobPointer& job) const;
    void recordImport(const QString& devicePath);

    mutable std::mutex m_progressMutex;
    double m_progress = 0.0;
    QString m_progressMessage;
    std::shared_ptr<librarian::Librarian> m_librarian;
    zul::weakptr<JobController> m_jobController;
    mutable std::mutex m_jobMutex;
    ThreadWeaver::JobPointer m_runningJob;
    QString m_deviceName;
    bool m_queueNotifications = true;
    std::mutex m_queueMutex;
    QStringList m_queued;
    DriveHooks m_hooks;
};
