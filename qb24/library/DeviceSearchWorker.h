// DeviceSearchWorker: finds, on a thread of its own ("Librarian device search worker"), the
// mounted drives that the librarian does not know yet and registers them (creating their
// "Korvel Library" when missing), retrying for a few seconds while a freshly plugged drive is
// still being set up. A drive whose library cannot be opened is reported and left out. The
// librarian controller owns it, moves it to its thread and asks through a queued signal; the
// result comes back through a queued signal. The controller's drive lists reach it through a
// shared, locked record (the worker never holds the controller itself).
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace librarian {
class Device;
class Librarian;
} // namespace librarian

// The drive lists that the librarian controller keeps and the device search reads.
struct LibrarianDriveLists
{
    std::mutex mutex;
    // The first mount path of every mounted drive, as last refreshed from the hot plugger.
    QStringList mountedDrivePaths;
    // Drives whose database was found corrupted or could not be opened (each once).
    QStringList corruptedDrivePaths;
};

using LibrarianDeviceList = std::vector<std::shared_ptr<librarian::Device>>;
Q_DECLARE_METATYPE(LibrarianDeviceList)

class DeviceSearchWorker : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPasses = 3;
    static constexpr int kPauseMilliseconds = 1000;

    DeviceSearchWorker(std::weak_ptr<librarian::Librarian> librarian,
                       std::shared_ptr<LibrarianDriveLists> driveLists);
    ~DeviceSearchWorker() override;

    // Any thread: ends a pause between passes at once; searches asked for afterwards answer
    // empty at once (the controller stops the worker's thread next).
    void requestStop();

public slots:
    // Up to three passes over the mounted drives that are not known to be
    // corrupted, one second apart, until a pass registers a drive; answers every drive
    // registered or found registered.
    void searchForNewDevices();

signals:
    void searchForNewDevicesFinished(LibrarianDeviceList newDevices);
    // A drive whose library could not be opened (it is not registered).
    void deviceLibraryFailed(QString path);

private:
    std::weak_ptr<librarian::Librarian> m_librarian;
    std::shared_ptr<LibrarianDriveLists> m_driveLists;
    std::mutex m_stopMutex;
    std::condition_variable m_stopCondition;
    bool m_stopping = false;
};
