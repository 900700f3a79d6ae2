// MidiDeviceControl: node "/Client/MidiDeviceControl", the care of the unit's own MIDI
// controllers: quits into the firmware updater when a controller is in firmware-update (DFU) mode
// or an expected controller's firmware differs from the package on the unit, publishes each
// expected controller's firmware version, keeps the unit's and the controller's serial numbers in
// agreement and lists the expected controllers that did not show up. Built by the client on the
// idle thread; the device check, the timer, the quit and the property handler run there (a
// device-list change only queues the check there).
#pragma once

#include "devices/FirmwareInfo.h"
#include "devices/zulDeviceDescription.h"
#include "devices/zulDeviceEvents.h"
#include "devices/zulIdentifiedDevice.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/StateNode.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

class zulHost;

class MidiDeviceControl : public QObject, public StateNode, public zulDeviceListObserver
{
    Q_OBJECT

public:
    // How long after construction the missing controllers are listed.
    static constexpr int kMissingDeviceTimeoutMs = 180000;
    // How often the quit into the firmware updater is asked again until the main loop ends.
    static constexpr int kQuitRepeatMs = 200;
    // Part index of the firmware version in a controller's identity reply.
    static constexpr int kVersionOffset = 11;

    // Node "MidiDeviceControl" under `parent`, added to it; `firmwareRoot` is the absolute folder
    // with one sub-folder per controller model. Creates the properties, runs the device check and,
    // while expected controllers are missing, observes the device list and starts the timer.
    // `serialTemplateArgument` is the device configuration's serial template argument
    // (Configuration::deviceSerialTemplateArgument). `quitStarter` (may be empty) stores the quit
    // reason UpdateFirmware and announces the quit; it is called once, before the first
    // QCoreApplication::quit.
    MidiDeviceControl(zul::INode* parent, StateMap* map, zul::refptr<zulHost> host,
                      const QString& firmwareRoot, const QString& serialTemplateArgument,
                      std::function<void()> quitStarter = {});
    ~MidiDeviceControl() override;

    // Whether the serial number has the unit's form: "A1", four hexadecimal digits, the template
    // argument (a pattern: the device configuration's "DeviceSerialTemplateArgument", or four
    // hexadecimal digits when it has none) and five hexadecimal digits (upper case).
    static bool isValidSerial(const QString& templateArgument, const QString& serial);
    // Whether the controller of that name with that firmware version should be updated: its
    // firmware description reads, its version differs, and the controller is not older than the
    // description's minimum version. A name that cannot be a folder name answers false.
    bool needsFirmwareUpdate(const QString& deviceName, const QString& deviceVersion) const;

    // Sets "MissingDeviceList" to "<name> (<version>)" per missing controller.
    void populateMissingDeviceListProperty() const;
    // Logs the names of the missing controllers (debug).
    void logMissingDevices() const;
    // Writes the serial number into the boot environment ("fw_setenv serial# <serial>").
    void writeSerialToDevice(const QString& serial) const;
    // Sends the serial number to the controller's microcontroller on every output port of the
    // device as the System Exclusive the description starts; the device's input ports are closed
    // afterwards and those that had a receiver are opened for it again.
    void writeSerialToStm(const QString& serial, const zul::refptr<zulIdentifiedDevice>& device,
                          const FirmwareInfo& info) const;

    // The names of the expected controllers not found yet, in file order.
    QStringList missingDeviceNames() const;
    // Whether the quit into the firmware updater has started.
    bool quitStarted() const { return m_quitStarted; }

    // Reactions to "StartFirmwareUpdate".
    void stateChanged(Property* property) override;
    // DevicesChanged while controllers are missing queues a device check (then the missing names
    // are logged); other events are ignored. Never runs the check under the sender's lock.
    void deviceListChanged(zulDeviceListObserverEventType type,
                           zulDeviceListObservable* observable) override;

public slots:
    // The missing-controller timer: a device check, then "MissingDeviceList" when controllers are
    // still missing.
    void timeOut();
    void quitAndStartFirmwareUpdate();
    // One device check: the DFU scan, then the identification of the missing controllers with
    // their versions, update decisions and serial numbers.
    void checkDevices();

private:
    // True when a line of "dfu-util -l" names a device in DFU mode (the quit has been asked).
    bool scanForDfuDevices();
    void synchroniseSerial(const zul::refptr<zulIdentifiedDevice>& device,
                           const FirmwareInfo& info);
    void checkAdditionalDevices(const zulIdentifiedDevice& device);
    QString versionText(const QString& deviceName) const;
    // Reads the firmware description of the device from its folder inside the firmware root;
    // false without a firmware root or for a name that cannot name a folder (warned).
    bool readDescription(const QString& deviceName, FirmwareInfo* info) const;

    zul::refptr<Property> m_missingDeviceList;
    zul::refptr<Property> m_startFirmwareUpdate;
    zul::refptr<Property> m_deviceSerialNumber;
    zul::refptr<Property> m_stmSerialNumber;
    std::vector<zul::refptr<zulDeviceDescription>> m_missingDevices;
    zul::refptr<zulHost> m_host;
    QString m_firmwareRoot;
    QString m_serialTemplateArgument;
    std::function<void()> m_quitStarter;
    QTimer m_missingDeviceTimer;
    bool m_observing = false;
    bool m_quitStarted = false;
};
