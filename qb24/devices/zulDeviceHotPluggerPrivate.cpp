#include "devices/zulDeviceHotPluggerPrivate.h"

#include "devices/DriveFolderPartition.h"
#include "devices/UDevMonitor.h"
#include "devices/UDisksDBusPartition.h"
#include "devices/zulDeviceHotPlugger.h"
#include "platform/PlatformPaths.h"
#include "statemap/base/FutureForward.h"
#include "tables/LoggingCategories.h"
#include "tables/UDisksConstants.h"

#include "UDisks.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMetaEnum>
#include <QStorageInfo>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// The non-empty components of a path in the unit's form (a path under the data root is mapped
// back first, so that the first two components name the mount root and the drive).
QStringList unitComponents(const QString& path)
{
    return platform::PlatformPaths::unmap(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

zulDeviceHotPluggerPrivate::zulDeviceHotPluggerPrivate(zulDeviceHotPlugger* owner)
    : QObject(nullptr), m_owner(owner)
{
    qRegisterMetaType<UDisksDevicePointer>("UDisksDevicePointer");
    qRegisterMetaType<QDBusObjectPath>("QDBusObjectPath");
    m_udevMonitor = new UDevMonitor(this);
    connect(m_udevMonitor, &UDevMonitor::deviceRemoved, this,
            &zulDeviceHotPluggerPrivate::soundDeviceRemoved);
    connect(m_udevMonitor, &UDevMonitor::deviceChanged, this,
            &zulDeviceHotPluggerPrivate::soundDeviceAdded);
    m_udevMonitor->start();
}

zulDeviceHotPluggerPrivate::~zulDeviceHotPluggerPrivate()
{
    // The last reference may go on a pool thread: the watcher's and the monitor's notifiers
    // belong to their own thread.
    if (m_watcher) {
        if (m_watcher->thread() == QThread::currentThread())
            delete m_watcher;
        else
            m_watcher->deleteLater();
    }
    if (m_udevMonitor->thread() != QThread::currentThread()) {
        m_udevMonitor->setParent(nullptr);
        m_udevMonitor->deleteLater();
    }
    std::lock_guard<std::mutex> lock(m_registryMutex);
    m_registeredDevices.clear();
}

bool zulDeviceHotPluggerPrivate::startUDisks()
{
    {
        std::lock_guard<std::mutex> lock(m_udisksMutex);
        if (m_udisks)
            return m_udisks->isValid();
    }
    qCDebug(lcDevicemanagerHotplugger) << "Starting UDisks service ...";
    QDBusConnection bus = busConnection();
    if (!bus.isConnected()) {
        const QDBusError error = bus.lastError();
        qCWarning(lcDevicemanagerHotplugger).nospace()
            << "Couldn't connect to dbus service, last error: " << error.name() << ", "
            << error.message();
        return false;
    }
    QDBusMessage start = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("StartServiceByName"));
    start << tables::kUDisksServiceName << 0u;
    const QDBusReply<unsigned int> started = bus.call(start, QDBus::Block, kBusTimeoutMs);
    if (!started.isValid()) {
        qCWarning(lcDevicemanagerHotplugger).nospace()
            << "Starting UDisks service failed: " << started.error().name() << ", "
            << started.error().message();
        return false;
    }
    if (started.value() == 1)
        qCInfo(lcDevicemanagerHotplugger) << "UDisks started.";
    else if (started.value() == 2)
        qCInfo(lcDevicemanagerHotplugger) << "UDisks was already started.";
    else
        qCWarning(lcDevicemanagerHotplugger)
            << "Unknown return value from trying to start UDisks. Mounting might not work.";

    auto proxy =
        std::make_shared<UDisks>(tables::kUDisksServiceName, tables::kUDisksManagerPath, bus);
    proxy->setTimeout(kBusTimeoutMs);
    {
        std::lock_guard<std::mutex> lock(m_udisksMutex);
        m_udisks = proxy;
    }
    if (!proxy->isValid()) {
        qCWarning(lcDevicemanagerHotplugger)
            << "Failed connecting to UDisks service. Mounting drives won't work.";
        qCInfo(lcDevicemanagerHotplugger).nospace()
            << "Last error: " << proxy->lastError().name() << ", " << proxy->lastError().message();
        return false;
    }
    connect(proxy.get(), &UDisks::DeviceAdded, this,
            qOverload<const QDBusObjectPath&>(&zulDeviceHotPluggerPrivate::deviceAdded));
    connect(proxy.get(), &UDisks::DeviceRemoved, this,
            qOverload<const QDBusObjectPath&>(&zulDeviceHotPluggerPrivate::deviceRemoved));
    return true;
}

void zulDeviceHotPluggerPrivate::setBusConnection(const QDBusConnection& connection)
{
    std::lock_guard<std::mutex> lock(m_udisksMutex);
    m_busName = connection.name();
}

QDBusConnection zulDeviceHotPluggerPrivate::busConnection() const
{
    std::lock_guard<std::mutex> lock(m_udisksMutex);
    return m_busName.isEmpty() ? QDBusConnection::systemBus() : QDBusConnection(m_busName);
}

bool zulDeviceHotPluggerPrivate::hasUDisks() const
{
    std::lock_guard<std::mutex> lock(m_udisksMutex);
    return m_udisks && m_udisks->isValid();
}

void zulDeviceHotPluggerPrivate::addPresentDevices()
{
    QList<QDBusObjectPath> devices;
    {
        std::lock_guard<std::mutex> lock(m_udisksMutex);
        if (!m_udisks || !m_udisks->isValid())
            return;
        QDBusPendingReply<QList<QDBusObjectPath>> reply = m_udisks->EnumerateDevices();
        reply.waitForFinished();
        if (reply.isError()) {
            qCWarning(lcDevicemanagerHotplugger).nospace()
                << "Listing the drives failed: " << reply.error().name() << ", "
                << reply.error().message();
            return;
        }
        devices = reply.value();
    }
    for (const QDBusObjectPath& device : devices)
        deviceAdded(device);
}

QStringList zulDeviceHotPluggerPrivate::retrieveUnsupportedDeviceNames()
{
    QStringList names;
    QList<QDBusObjectPath> devices;
    {
        std::lock_guard<std::mutex> lock(m_udisksMutex);
        if (!m_udisks || !m_udisks->isValid())
            return names;
        QDBusPendingReply<QList<QDBusObjectPath>> reply = m_udisks->EnumerateDevices();
        reply.waitForFinished();
        if (reply.isError())
            return names;
        devices = reply.value();
    }
    for (const QDBusObjectPath& path : devices) {
        const UDisksDevicePointer device = createDevice(path.path());
        if (isSkipped(device, false) || isSupportedFileSystem(device))
            continue;
        const QString label = usableLabel(device);
        const QString slotLabel = slotLabelForDevice(device);
        QString name;
        {
            std::lock_guard<std::mutex> lock(m_registryMutex);
            QStringList taken;
            for (const auto& entry : m_registeredDevices)
                taken << entry.second->displayName;
            name = chooseDisplayName(label, slotLabel, taken);
        }
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

void zulDeviceHotPluggerPrivate::scanForUnsupportedDevices()
{
    zul::refptr<zulDeviceHotPluggerPrivate> self(this);
    const QFuture<QStringList> future = QtConcurrent::run(
        QThreadPool::globalInstance(), [self] { return self->retrieveUnsupportedDeviceNames(); });
    zulUtils::future::FutureForward<QStringList>::forward(
        future, this, "onRetrievedUnsupportedDeviceNames(QStringList)");
}

void zulDeviceHotPluggerPrivate::soundDeviceAdded()
{
    if (zul::refptr<zulDeviceHotPlugger> owner = m_owner.lock()) {
        owner->notifyObservers(zulDeviceHotPluggerObserver::USBDeviceAdded, QString());
        owner->notifyObservers(zulDeviceHotPluggerObserver::AudioDeviceAdded, QString());
    }
}

void zulDeviceHotPluggerPrivate::soundDeviceRemoved()
{
    if (zul::refptr<zulDeviceHotPlugger> owner = m_owner.lock()) {
        owner->notifyObservers(zulDeviceHotPluggerObserver::USBDeviceRemoved, QString());
        owner->notifyObservers(zulDeviceHotPluggerObserver::AudioDeviceRemoved, QString());
    }
}

// ---- Drive folders ---------------------------------------------------------------------------

void zulDeviceHotPluggerPrivate::useDriveFolders(const QString& mountRoot,
                                                 const QStringList& excludedNames)
{
    m_mountRoot = QDir::cleanPath(QDir(mountRoot).absolutePath());
    m_excludedNames = excludedNames;
    if (!QFileInfo(m_mountRoot).isDir()) {
        qCInfo(lcDevicemanagerHotplugger) << "No drive folders: there is no" << m_mountRoot;
        return;
    }
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher();
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
                &zulDeviceHotPluggerPrivate::rescanDriveFolders);
    }
    if (!m_watcher->directories().contains(m_mountRoot) && !m_watcher->addPath(m_mountRoot))
        qCWarning(lcDevicemanagerHotplugger) << "Cannot watch the mount root" << m_mountRoot
                                             << "; drives plugged later are not seen";
    rescanDriveFolders();
}

QStringList zulDeviceHotPluggerPrivate::driveFolders() const
{
    QStringList folders;
    if (m_mountRoot.isEmpty())
        return folders;
    const QFileInfoList entries =
        QDir(m_mountRoot)
            .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!m_excludedNames.contains(entry.fileName()))
            folders << QDir::cleanPath(entry.absoluteFilePath());
    }
    return folders;
}

void zulDeviceHotPluggerPrivate::rescanDriveFolders()
{
    const QStringList folders = driveFolders();
    QStringList added;
    QStringList removed;
    {
        std::lock_guard<std::mutex> lock(m_registryMutex);
        m_setAside.erase(
            std::remove_if(m_setAside.begin(), m_setAside.end(),
                           [&folders](const QString& folder) { return !folders.contains(folder); }),
            m_setAside.end());
        for (const QString& folder : folders) {
            if (m_registeredDevices.count(folder) == 0 && !m_setAside.contains(folder) &&
                std::find(m_pending.begin(), m_pending.end(), folder) == m_pending.end())
                added << folder;
        }
        for (const auto& entry : m_registeredDevices) {
            if (!folders.contains(entry.first))
                removed << entry.first;
        }
    }
    for (const QString& folder : removed)
        deviceRemoved(folder);
    for (const QString& folder : added)
        deviceAdded(folder);
}

UDisksDevicePointer zulDeviceHotPluggerPrivate::createDevice(const QString& objectPath) const
{
    if (hasUDisks())
        return std::make_shared<UDisksDBusPartition>(objectPath, busConnection());
    return std::make_shared<DriveFolderPartition>(objectPath);
}

bool zulDeviceHotPluggerPrivate::isSkipped(const UDisksDevicePointer& device, bool checkEfi)
{
    const QString& objectPath = device->objectPath();
    if (checkEfi) {
        const QString partitionType = device->partitionType();
        if (partitionType == tables::kEfiPartitionTypeGuid ||
            partitionType == tables::kEfiPartitionTypeMbr) {
            qCInfo(lcDevicemanagerHotplugger) << objectPath << "is EFI partition";
            return true;
        }
    }
    if (!device->deviceIsPartition()) {
        qCDebug(lcDevicemanagerHotplugger).nospace() << objectPath << " is not a partition";
        return true;
    }
    if (device->nativePath().contains(QLatin1String("ff0f0000.dwmmc"))) {
        qCDebug(lcDevicemanagerHotplugger).nospace() << objectPath << " is the buildin eMMC";
        return true;
    }
    if (device->slaveIsSystemInternal()) {
        qCDebug(lcDevicemanagerHotplugger).nospace() << objectPath << " is system internal";
        return true;
    }
    return false;
}

QString zulDeviceHotPluggerPrivate::usableLabel(const UDisksDevicePointer& device)
{
    const QString label = device->idLabel().trimmed();
    bool control = false;
    for (const QChar c : label)
        control = control || c.category() == QChar::Other_Control;
    if (label.size() > kMaxLabelLength || control) {
        qCWarning(lcDevicemanagerHotplugger)
            << "Ignoring the label of" << device->objectPath()
            << "(too long or with control characters); the drive is shown as \"NO NAME\"";
        return QString();
    }
    return label;
}

// ---- Arrival ---------------------------------------------------------------------------------

void zulDeviceHotPluggerPrivate::deviceAdded(const QString& objectPath)
{
    qCInfo(lcDevicemanagerHotplugger) << "New Device connected:" << objectPath;
    {
        std::lock_guard<std::mutex> lock(m_registryMutex);
        m_pending.push_back(objectPath);
    }
    zul::refptr<zulDeviceHotPluggerPrivate> self(this);
    const QFuture<UDisksDevicePointer> future =
        QtConcurrent::run(QThreadPool::globalInstance(), [self, objectPath] {
            UDisksDevicePointer device = self->registerAndMountDevice(objectPath);
            std::lock_guard<std::mutex> lock(self->m_registryMutex);
            auto it = std::find(self->m_pending.begin(), self->m_pending.end(), objectPath);
            if (it != self->m_pending.end())
                self->m_pending.erase(it);
            return device;
        });
    zulUtils::future::FutureForward<UDisksDevicePointer>::forward(
        future, this, "onDeviceMounted(UDisksDevicePointer)");
}

QString zulDeviceHotPluggerPrivate::chooseDisplayName(const QString& idLabel,
                                                      const QString& slotLabel,
                                                      const QStringList& takenNames)
{
    QString label = idLabel.trimmed();
    if (label.isEmpty())
        label = QStringLiteral("NO NAME");
    const QString suffix = slotLabel.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(slotLabel);
    QString candidate = label + suffix;
    for (int n = 2; takenNames.contains(candidate); ++n)
        candidate = QStringLiteral("%1 %2%3").arg(label).arg(n).arg(suffix);
    return candidate;
}

UDisksDevicePointer zulDeviceHotPluggerPrivate::registerAndMountDevice(const QString& objectPath)
{
    if (!m_owner.lock())
        return UDisksDevicePointer();
    qCInfo(lcDevicemanagerHotplugger) << "About to mount:" << objectPath;
    {
        std::lock_guard<std::mutex> lock(m_registryMutex);
        auto it = m_registeredDevices.find(objectPath);
        if (it != m_registeredDevices.end()) {
            qCDebug(lcDevicemanagerHotplugger) << "Device already registered" << objectPath;
            return it->second;
        }
    }
    qCDebug(lcDevicemanagerHotplugger) << "Checking device" << objectPath;
    UDisksDevicePointer device = createDevice(objectPath);
    if (isSkipped(device, true))
        return UDisksDevicePointer();

    const bool supported = isSupportedFileSystem(device);
    const QString label = usableLabel(device);
    const QString slotLabel = slotLabelForDevice(device);
    if (supported)
        device->mountPathCache = device->deviceMountPaths();
    {
        std::lock_guard<std::mutex> lock(m_registryMutex);
        QStringList taken;
        for (const auto& entry : m_registeredDevices)
            taken << entry.second->displayName;
        device->displayName = chooseDisplayName(label, slotLabel, taken);
        if (supported) {
            m_registeredDevices[objectPath] = device;
            qCInfo(lcDevicemanagerHotplugger) << "Added device" << objectPath << ","
                                              << device->displayName << "to partition list";
        }
    }
    if (!supported || device->deviceIsMounted())
        return device;

    const QString type = device->idType();
    qCInfo(lcDevicemanagerHotplugger)
        << " Mounting (isMounted: " << device->deviceIsMounted()
        << ", paths:" << device->deviceMountPaths() << ", nativePath:" << device->nativePath()
        << "type:" << type << ") ...";
    QStringList options{QStringLiteral("noatime")};
    if (type == QLatin1String("vfat")) {
        options << QStringLiteral("flush");
        if (device->partitionSize() > kSmallPartitionBytes)
            options << QStringLiteral("usefree");
    }
    const QString mountType = type == QLatin1String("ntfs") ? QStringLiteral("ntfs-3g") : type;
    QString mountPath;
    QString errorName;
    QString errorMessage;
    if (!device->filesystemMount(mountType, options, &mountPath, &errorName, &errorMessage)) {
        qCWarning(lcDevicemanagerHotplugger)
            << " Mounting failed:" << objectPath << errorName << "," << errorMessage;
        unregister(objectPath);
        return device;
    }
    qCInfo(lcDevicemanagerHotplugger)
        << " Mounted at:" << mountPath << "paths:" << device->deviceMountPaths()
        << "isMounted:" << device->deviceIsMounted();
    device->mountPathCache = device->deviceMountPaths();
    return device;
}

void zulDeviceHotPluggerPrivate::onDeviceMounted(UDisksDevicePointer device)
{
    zul::refptr<zulDeviceHotPlugger> owner = m_owner.lock();
    if (!device || !owner)
        return;
    if (!isSupportedFileSystem(device)) {
        {
            std::lock_guard<std::mutex> lock(m_registryMutex);
            if (!m_setAside.contains(device->objectPath()))
                m_setAside << device->objectPath();
        }
        owner->notifyObserversUnsupportedStorageDeviceDetected(device->displayName);
        return;
    }
    const QStringList paths = device->deviceMountPaths();
    if (paths.isEmpty())
        return;
    owner->notifyObservers(zulDeviceHotPluggerObserver::StorageDeviceAdded, paths.first());
    if (device->partitionSize() <= kSmallPartitionBytes) {
        // Reading the size and free space of a small drive once warms up its file system.
        const QString first = paths.first();
        QtConcurrent::run(QThreadPool::globalInstance(), [first] {
            QStorageInfo info(first);
            Q_UNUSED(info.bytesFree());
        });
    }
}

void zulDeviceHotPluggerPrivate::onRetrievedUnsupportedDeviceNames(QStringList names)
{
    zul::refptr<zulDeviceHotPlugger> owner = m_owner.lock();
    if (!owner)
        return;
    for (const QString& name : names)
        owner->notifyObserversUnsupportedStorageDeviceDetected(name);
}

// ---- Removal ---------------------------------------------------------------------------------

void zulDeviceHotPluggerPrivate::deviceRemoved(const QString& objectPath)
{
    qCInfo(lcDevicemanagerHotplugger) << "Device removed" << objectPath;
    UDisksDevicePointer device;
    {
        std::lock_guard<std::mutex> lock(m_registryMutex);
        auto it = m_registeredDevices.find(objectPath);
        if (it != m_registeredDevices.end())
            device = it->second;
    }
    if (!device) {
        qCWarning(lcDevicemanagerHotplugger).nospace()
            << objectPath << " is an unknown UDisksDevice";
        return;
    }
    unmountAndUnRegisterDevice(device);
}

void zulDeviceHotPluggerPrivate::unregister(const QString& objectPath)
{
    UDisksDevicePointer released;
    std::lock_guard<std::mutex> lock(m_registryMutex);
    auto it = m_registeredDevices.find(objectPath);
    if (it != m_registeredDevices.end()) {
        released = it->second;
        m_registeredDevices.erase(it);
    }
}

bool zulDeviceHotPluggerPrivate::unmountAndUnRegisterDevice(const UDisksDevicePointer& device)
{
    qCInfo(lcDevicemanagerHotplugger) << "UnmountAndUnRegisterDevice";
    if (!device) {
        qCWarning(lcDevicemanagerHotplugger)
            << " Attempt to unmountAndUnRegisterDevice a non existing device";
        return false;
    }
    const QStringList cache = device->mountPathCache;
    qCInfo(lcDevicemanagerHotplugger)
        << "Unmounting and unregistering" << device->objectPath() << ","
        << "Is Mounted" << device->deviceIsMounted() << "," << device->displayName << "(" << cache
        << ", " << device->deviceMountPaths() << ")";
    bool result = true;
    if (device->deviceIsMounted()) {
        QString errorName;
        QString errorMessage;
        if (!device->filesystemUnmount(QStringList(), &errorName, &errorMessage)) {
            qCWarning(lcDevicemanagerHotplugger) << " Unmounting failed:" << device->objectPath()
                                                 << errorName << "," << errorMessage;
            result = false;
        } else {
            qCInfo(lcDevicemanagerHotplugger) << " Unmounting done.";
        }
        qCDebug(lcDevicemanagerHotplugger) << " * Is Mounted:" << device->deviceIsMounted();
        qCDebug(lcDevicemanagerHotplugger) << " * Mount paths:" << device->deviceMountPaths();
    }

    const QStringList current = device->deviceMountPaths();
    zul::refptr<zulDeviceHotPlugger> owner = m_owner.lock();
    for (const QString& path : cache) {
        if (current.contains(path))
            continue;
        qCDebug(lcDevicemanagerHotplugger) << " Notifiying observers about removed path:" << path;
        if (owner)
            owner->notifyObservers(zulDeviceHotPluggerObserver::StorageDeviceRemoved, path);
    }
    for (const QString& path : current) {
        qCDebug(lcDevicemanagerHotplugger)
            << " Notifiying observers about failed removal attempt for path:" << path;
        if (owner)
            owner->notifyObserversDeviceEjectionFailed(path);
    }
    device->mountPathCache = current;
    if (!(device->deviceIsMounted() && !current.isEmpty())) {
        unregister(device->objectPath());
        // An ejected drive folder stays where it is; it is taken again only once it has gone
        // and come back.
        if (result && QFileInfo(device->objectPath()).isDir()) {
            std::lock_guard<std::mutex> lock(m_registryMutex);
            if (!m_setAside.contains(device->objectPath()))
                m_setAside << device->objectPath();
        }
    }
    qCInfo(lcDevicemanagerHotplugger) << " Done. Result:" << result;
    return result;
}

// ---- Queries ---------------------------------------------------------------------------------

bool zulDeviceHotPluggerPrivate::isSupportedFileSystem(const UDisksDevicePointer& device) const
{
    zul::refptr<zulDeviceHotPlugger> owner = m_owner.lock();
    if (!device || !owner)
        return false;
    const uint32_t supported = owner->supportedFileSystems();
    if (supported == 0)
        return true;
    return (uint32_t(zulDeviceHotPlugger::fileSystemTypeFlag(device->idType())) & supported) != 0;
}

UDisksDevicePointer zulDeviceHotPluggerPrivate::deviceForPath(const QString& path) const
{
    const QStringList parts = unitComponents(path);
    if (parts.size() < 2)
        return UDisksDevicePointer();
    // The mount paths are read over D-Bus without the registry lock, from a snapshot in key
    // order.
    for (const UDisksDevicePointer& device : registeredDevices()) {
        for (const QString& mountPath : device->deviceMountPaths()) {
            const QStringList mountParts = unitComponents(mountPath);
            if (mountParts.size() >= 2 && mountParts[0] == parts[0] && mountParts[1] == parts[1])
                return device;
        }
    }
    return UDisksDevicePointer();
}

int zulDeviceHotPluggerPrivate::fileSystemTypeForPath(const QString& path) const
{
    const UDisksDevicePointer device = deviceForPath(path);
    return device ? zulDeviceHotPlugger::fileSystemTypeFlag(device->idType()) : 0;
}

int zulDeviceHotPluggerPrivate::deviceTypeForPath(const QString& path) const
{
    const UDisksDevicePointer device = deviceForPath(path);
    if (!device)
        return zulDeviceHotPlugger::Unknown;
    const QString nativePath = device->nativePath();
    zul::refptr<zulDeviceHotPlugger> owner = m_owner.lock();
    if (owner && owner->slotTypeResolver()) {
        const int type = owner->slotTypeResolver()(nativePath);
        if (type != 0)
            return type;
    }
    if (nativePath.contains(QLatin1String("usb3")))
        return zulDeviceHotPlugger::USB;
    if (nativePath.contains(QLatin1String("ff0c0000.dwmmc")))
        return zulDeviceHotPlugger::SD;
    return zulDeviceHotPlugger::Unknown;
}

QString zulDeviceHotPluggerPrivate::slotLabelForDevice(const UDisksDevicePointer& device) const
{
    zul::refptr<zulDeviceHotPlugger> owner = m_owner.lock();
    if (!device || !owner || !owner->slotLabelResolver())
        return QString();
    return owner->slotLabelResolver()(device->nativePath());
}

QStringList zulDeviceHotPluggerPrivate::mountedDrivePaths(bool list) const
{
    QStringList paths;
    if (!list)
        return paths;
    for (const UDisksDevicePointer& device : registeredDevices()) {
        const bool mounted = device->deviceIsMounted();
        const QStringList mountPaths = device->deviceMountPaths();
        if (lcDevicemanagerHotplugger().isDebugEnabled()) {
            const int flag = zulDeviceHotPlugger::fileSystemTypeFlag(device->idType());
            qCDebug(lcDevicemanagerHotplugger).noquote()
                << "* " +
                       (device->displayName.isEmpty() ? QStringLiteral("(Unknown)")
                                                      : device->displayName) +
                       "::" + device->idLabel() +
                       "::" + (mounted ? QStringLiteral("true") : QStringLiteral("false")) +
                       "::" + mountPaths.join(QLatin1Char(',')) + "::" +
                       QString::fromLatin1(
                           QMetaEnum::fromType<zulDeviceHotPlugger::FileSystemType>().valueToKey(
                               flag));
        }
        if (mounted && !mountPaths.isEmpty())
            paths << mountPaths.first();
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<UDisksDevicePointer> zulDeviceHotPluggerPrivate::registeredDevices() const
{
    std::vector<UDisksDevicePointer> devices;
    std::lock_guard<std::mutex> lock(m_registryMutex);
    for (const auto& entry : m_registeredDevices)
        devices.push_back(entry.second);
    return devices;
}
