// MidiDeviceEnumerator: the MIDI side of the device host. Lists the MIDI ports of the ALSA
// sequencer (the control surface, attached USB controllers) and turns every readable port into a
// MIDI input device ("Midi::In::" + port name) and every writable port into a MIDI output device
// ("Midi::Out::" + port name); of two ports with the same name the second gets a "_" appended,
// and so on. Devices stay listed until the whole list is dropped (a sound device was removed, or
// refresh). It looks again 3000 ms after the last of a burst of USB additions, and after a removal
// once the list was dropped, so that ports still present come back. Observers hear
// DevicesAboutToChange before and DevicesChanged after every update or drop. Lives on the idle
// thread (timer, hot-plug notifications, the host's calls); the devices themselves are used from
// other threads through their own references.
#pragma once

#include "devices/AlsaSequencer.h"
#include "devices/zulDeviceEnumerator.h"
#include "devices/zulDeviceHotPluggerObserver.h"
#include "statemap/base/refptr.h"

#include <QObject>
#include <QTimer>

#include <memory>

class zulDeviceHotPlugger;

class MidiDeviceEnumerator : public QObject,
                             public zulDeviceEnumerator,
                             public zulDeviceHotPluggerObserver
{
    Q_OBJECT

public:
    // The pause after the last USB addition before the ports are listed again.
    static constexpr int kUpdateDelayMs = 3000;
    // The sequencer client of the enumerator itself.
    static constexpr const char* kClientName = "MIDI Device Enumerator";
    // Upper bound of the ports listed in one update (a sequencer holds far fewer).
    static constexpr int kMaxListedPorts = 1024;

    // Opens the enumerator's own sequencer client, observes the hot plugger (when given) and
    // lists the ports once.
    explicit MidiDeviceEnumerator(
        const zul::refptr<zulDeviceHotPlugger>& hotPlugger,
        const std::shared_ptr<AlsaSequencer>& sequencer = AlsaSequencer::programDefault());
    ~MidiDeviceEnumerator() override;

    // ---- zulDeviceEnumerator
    std::list<zul::refptr<zulDevice>> devices() override;
    // MIDI has no default device: null.
    zulDevice* getDefaultDevice(int type) override;
    // The device whose name equals `name` exactly; null when none.
    zulDevice* deviceByName(const std::string& name) override;
    int type() const override { return Midi; }
    // Drops every device without telling anyone, then lists the ports again.
    void refresh() override;
    void setIgnoreHotPlug(bool ignore) override { m_ignoreHotPlug = ignore; }

    // ---- zulDeviceHotPluggerObserver
    // Additions (re)start the update timer; removals drop the list (7, then 6) and restart it.
    void notifyDeviceChanged(zulDeviceHotPluggerObserver::NotificationType notificationType,
                             QString path) override;
    bool notifyDeviceEjectionRequested(QString path) override;
    void notifyUnsupportedStorageDeviceDetected(QString name) override;
    void notifyDeviceEjectionFailed(QString path) override;

    bool isUpdatePending() const { return m_updateTimer.isActive(); }
    // Replaces the pause after USB additions (tests; kUpdateDelayMs otherwise).
    void setUpdateDelay(int milliseconds) { m_updateTimer.setInterval(milliseconds); }
    // The enumerator's own client number; -1 without a sequencer client.
    int ownClient() const;

public slots:
    // Brings the list up to date with the sequencer (7 before, 6 after).
    void updateDevices();

private:
    void dropDevices(bool notify);
    void restartUpdateTimer();

    class Implementation;
    std::unique_ptr<Implementation> d;
    zul::refptr<zulDeviceHotPlugger> m_hotPlugger;
    QTimer m_updateTimer;
    bool m_ignoreHotPlug = false;
};
