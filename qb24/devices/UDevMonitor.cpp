#include "devices/UDevMonitor.h"

#include "tables/LoggingCategories.h"

#include <QSocketNotifier>

#include <libudev.h>

#include <cstring>

UDevMonitor::UDevMonitor(QObject* parent) : QObject(parent) {}

UDevMonitor::~UDevMonitor()
{
    if (m_udev)
        udev_unref(m_udev);
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    delete m_notifier;
}

void UDevMonitor::start()
{
    if (m_udev)
        return;
    m_udev = udev_new();
    if (!m_udev)
        qFatal("Could not start udev!");
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor) {
        qCWarning(lcDevicemanagerHotplugger)
            << "Could not watch udev events; sound devices plugged in later are not seen";
        return;
    }
    if (udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "sound", nullptr) < 0 ||
        udev_monitor_enable_receiving(m_monitor) < 0) {
        qCWarning(lcDevicemanagerHotplugger)
            << "Could not receive udev events; sound devices plugged in later are not seen";
        return;
    }
    m_socket = udev_monitor_get_fd(m_monitor);
    if (m_socket < 0)
        return;
    m_notifier = new QSocketNotifier(m_socket, QSocketNotifier::Read);
    connect(m_notifier, &QSocketNotifier::activated, this,
            [this](QSocketDescriptor socket, QSocketNotifier::Type) {
                onSocketActivated(int(socket));
            });
    m_notifier->setEnabled(true);
}

void UDevMonitor::onSocketActivated(int socket)
{
    if (socket != m_socket || !m_monitor)
        return;
    udev_device* device = udev_monitor_receive_device(m_monitor);
    if (!device)
        return;
    const char* action = udev_device_get_action(device);
    if (action && std::strcmp(action, "add") == 0)
        emit deviceAdded();
    else if (action && std::strcmp(action, "remove") == 0)
        emit deviceRemoved();
    else if (action && std::strcmp(action, "change") == 0)
        emit deviceChanged();
    udev_device_unref(device);
}
