// UDevMonitor: watches the kernel's device events of the "sound" subsystem through libudev (the
// ALSA cards of USB controllers and audio interfaces) and turns each event into a signal: "add"
// deviceAdded, "remove" deviceRemoved, "change" deviceChanged (a card is ready once udev reports
// its "change"). Every event stands on its own; nothing is merged, delayed or retried. Lives on
// the thread that creates it (the idle thread, in the hot plugger's private part): the socket
// notifier, the signals and their receivers run there.
#pragma once

#include <QObject>

struct udev;
struct udev_monitor;
class QSocketNotifier;

class UDevMonitor : public QObject
{
    Q_OBJECT

public:
    explicit UDevMonitor(QObject* parent = nullptr);
    // Releases the udev context, then the monitor, then the notifier; no signal is sent.
    ~UDevMonitor() override;

    // Creates the udev context (the program ends with "Could not start udev!" when that fails)
    // and a monitor of the "udev" source filtered to the "sound" subsystem, and starts watching
    // its socket. A monitor that cannot be created is logged; no sound events arrive then.
    void start();

    bool isWatching() const { return m_socket >= 0; }
    int socket() const { return m_socket; }

signals:
    void deviceAdded();
    void deviceRemoved();
    void deviceChanged();

public slots:
    // Receives one event from the monitor's socket and emits its signal.
    void onSocketActivated(int socket);

private:
    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    int m_socket = -1;
    QSocketNotifier* m_notifier = nullptr;
};
