#include "devices/zulDeviceHotPlugger.h"

#include "devices/zulDeviceHotPluggerPrivate.h"

#include <QMutexLocker>

#include <algorithm>

zulDeviceHotPlugger::zulDeviceHotPlugger() : QObject(nullptr)
{
    qRegisterMetaType<zulDeviceHotPluggerObserver::NotificationType>(
        "zulDeviceHotPluggerObserver::NotificationType");
    m_private = zul::refptr<zulDeviceHotPluggerPrivate>(new zulDeviceHotPluggerPrivate(this));
}

zulDeviceHotPlugger::~zulDeviceHotPlugger()
{
    m_slotLabelResolver = nullptr;
    m_slotTypeResolver = nullptr;
    {
        QMutexLocker lock(&m_observerLock);
        m_observers.clear();
    }
    m_private.reset();
}

int zulDeviceHotPlugger::fileSystemTypeFlag(const QString& idType)
{
    if (idType == QLatin1String("fat"))
        return FAT;
    if (idType == QLatin1String("vfat"))
        return FAT32;
    if (idType == QLatin1String("exfat"))
        return ExFat;
    if (idType == QLatin1String("ntfs"))
        return NTFS;
    return UnknownFileSystem;
}

// ---- Observers -------------------------------------------------------------------------------

bool zulDeviceHotPlugger::addObserver(zulDeviceHotPluggerObserver* observer)
{
    QMutexLocker lock(&m_observerLock);
    if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
        return false;
    ++m_observerGeneration;
    m_observers.push_back(observer);
    return true;
}

void zulDeviceHotPlugger::removeObserver(zulDeviceHotPluggerObserver* observer)
{
    QMutexLocker lock(&m_observerLock);
    ++m_observerGeneration;
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                      m_observers.end());
}

int zulDeviceHotPlugger::observerGeneration() const
{
    QMutexLocker lock(&m_observerLock);
    return m_observerGeneration;
}

void zulDeviceHotPlugger::notifyObservers(zulDeviceHotPluggerObserver::NotificationType type,
                                          const QString& path)
{
    QMutexLocker lock(&m_observerLock);
    for (zulDeviceHotPluggerObserver* observer : m_observers)
        observer->notifyDeviceChanged(type, path);
}

void zulDeviceHotPlugger::setSlotLabelResolver(SlotLabelResolver resolver)
{
    m_slotLabelResolver = std::move(resolver);
}

void zulDeviceHotPlugger::setSlotTypeResolver(SlotTypeResolver resolver)
{
    m_slotTypeResolver = std::move(resolver);
}

// ---- Queries ---------------------------------------------------------------------------------

UDisksDevicePointer zulDeviceHotPlugger::deviceForPath(const QString& path) const
{
    return m_private ? m_private->deviceForPath(path) : UDisksDevicePointer();
}

int zulDeviceHotPlugger::fileSystemTypeForPath(const QString& path) const
{
    return m_private ? m_private->fileSystemTypeForPath(path) : 0;
}

zulDeviceHotPlugger::DeviceType zulDeviceHotPlugger::deviceTypeForPath(const QString& path) const
{
    return m_private ? DeviceType(m_private->deviceTypeForPath(path)) : Unknown;
}

QString zulDeviceHotPlugger::slotLabelForDevice(const UDisksDevicePointer& device) const
{
    return m_private ? m_private->slotLabelForDevice(device) : QString();
}

QStringList zulDeviceHotPlugger::mountedDrivePaths() const
{
    return m_private ? m_private->mountedDrivePaths(true) : QStringList();
}

// ---- Slots -----------------------------------------------------------------------------------

void zulDeviceHotPlugger::notifyObserversUSBDeviceRemoved()
{
    notifyObservers(zulDeviceHotPluggerObserver::USBDeviceRemoved, QString());
}

void zulDeviceHotPlugger::notifyObserversUSBDeviceAdded()
{
    notifyObservers(zulDeviceHotPluggerObserver::USBDeviceAdded, QString());
}

void zulDeviceHotPlugger::notifyObserversAudioDeviceAdded()
{
    notifyObservers(zulDeviceHotPluggerObserver::AudioDeviceAdded, QString());
}

void zulDeviceHotPlugger::notifyObserversAudioDeviceRemoved()
{
    notifyObservers(zulDeviceHotPluggerObserver::AudioDeviceRemoved, QString());
}

void zulDeviceHotPlugger::notifyObserversUnsupportedStorageDeviceDetected(QString name)
{
    QMutexLocker lock(&m_observerLock);
    for (zulDeviceHotPluggerObserver* observer : m_observers)
        observer->notifyUnsupportedStorageDeviceDetected(name);
}

void zulDeviceHotPlugger::notifyObserversStorageDeviceAdded(QString path)
{
    notifyObservers(zulDeviceHotPluggerObserver::StorageDeviceAdded, path);
}

void zulDeviceHotPlugger::notifyObserversStorageDeviceRemoved(QString path)
{
    notifyObservers(zulDeviceHotPluggerObserver::StorageDeviceRemoved, path);
}

bool zulDeviceHotPlugger::notifyObserversDeviceEjectionRequested(QString path)
{
    int generation = 0;
    std::vector<zulDeviceHotPluggerObserver*> observers;
    {
        QMutexLocker lock(&m_observerLock);
        generation = m_observerGeneration;
        observers = m_observers;
    }
    bool allowed = true;
    for (zulDeviceHotPluggerObserver* observer : observers) {
        if (observerGeneration() != generation)
            break;
        if (!observer->notifyDeviceEjectionRequested(path))
            allowed = false;
    }
    return allowed;
}

void zulDeviceHotPlugger::notifyObserversDeviceEjectionFailed(QString pathOfDevice)
{
    QMutexLocker lock(&m_observerLock);
    for (zulDeviceHotPluggerObserver* observer : m_observers)
        observer->notifyDeviceEjectionFailed(pathOfDevice);
}
