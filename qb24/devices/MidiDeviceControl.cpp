#include "devices/MidiDeviceControl.h"

#include "devices/DeviceControlPrograms.h"
#include "devices/midiDeviceIdentifier.h"
#include "devices/zulDeviceIdentifier.h"
#include "devices/zulDeviceManager.h"
#include "devices/zulHost.h"
#include "devices/zulMidiInDevice.h"
#include "devices/zulMidiMessage.h"
#include "devices/zulMidiOutDevice.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "tables/LoggingCategories.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Number of serial characters a serial-number message carries (padded with zero bytes).
constexpr int kSerialMessageLength = 16;

void setPropertyText(const zul::refptr<Property>& property, const QString& text)
{
    if (!property)
        return;
    if (const zul::refptr<StringTranslator> string = property->translatorAs<StringTranslator>())
        string->setString(text);
}

QString propertyText(const zul::refptr<Property>& property)
{
    if (!property)
        return QString();
    const zul::refptr<StringTranslator> string = property->translatorAs<StringTranslator>();
    return string ? string->string() : QString();
}

} // namespace

MidiDeviceControl::MidiDeviceControl(zul::INode* parent, StateMap* map, zul::refptr<zulHost> host,
                                     const QString& firmwareRoot,
                                     const QString& serialTemplateArgument,
                                     std::function<void()> quitStarter)
    : QObject(nullptr), StateNode(parent, "MidiDeviceControl", map, AddToParent),
      m_host(std::move(host)), m_firmwareRoot(firmwareRoot),
      m_serialTemplateArgument(serialTemplateArgument), m_quitStarter(std::move(quitStarter))
{
    m_missingDeviceList =
        createProperty("MissingDeviceList", State::makeStringList(QStringList()), 0);
    m_startFirmwareUpdate = createProperty(
        "StartFirmwareUpdate", State::makeTwoState(false, false, "", "", true), Observe);
    m_deviceSerialNumber = createProperty("DeviceSerialNumber", State::createEmptyString(), 0);
    m_stmSerialNumber = createProperty("StmSerialNumber", State::createEmptyString(), 0);

    if (m_host && m_host->deviceIdentifier())
        m_missingDevices = m_host->deviceIdentifier()->knownMidiDevices();
    for (const zul::refptr<zulDeviceDescription>& description : m_missingDevices)
        createProperty(description->name, State::createEmptyString(), Persistent | Force);

    checkDevices();

    m_missingDeviceTimer.setSingleShot(true);
    m_missingDeviceTimer.setTimerType(Qt::CoarseTimer);
    m_missingDeviceTimer.setInterval(kMissingDeviceTimeoutMs);
    connect(&m_missingDeviceTimer, &QTimer::timeout, this, &MidiDeviceControl::timeOut);
    if (!m_missingDevices.empty() && !m_quitStarted) {
        if (m_host && m_host->deviceManager()) {
            m_host->deviceManager()->addObserver(this);
            m_observing = true;
        }
        m_missingDeviceTimer.start();
    }
}

MidiDeviceControl::~MidiDeviceControl()
{
    if (m_observing && m_host && m_host->deviceManager())
        m_host->deviceManager()->removeObserver(this);
    m_missingDeviceTimer.stop();
}

bool MidiDeviceControl::isValidSerial(const QString& templateArgument, const QString& serial)
{
    // The whole text: no line end may follow.
    const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("A1[0-9A-F]{4}%1[0-9A-F]{5}").arg(templateArgument)));
    return form.isValid() && form.match(serial).hasMatch();
}

bool MidiDeviceControl::readDescription(const QString& deviceName, FirmwareInfo* info) const
{
    if (m_firmwareRoot.isEmpty())
        return false;
    if (!isFirmwareFolderName(deviceName)) {
        qCWarning(lcMidiDeviceControl)
            << "Ignoring the device name" << deviceName << "(it cannot name a firmware folder)";
        return false;
    }
    return readFirmwareInfo(*info, QDir(m_firmwareRoot + QDir::separator() + deviceName));
}

bool MidiDeviceControl::needsFirmwareUpdate(const QString& deviceName,
                                            const QString& deviceVersion) const
{
    FirmwareInfo info;
    if (!readDescription(deviceName, &info))
        return false;
    qCDebug(lcMidiDeviceControl) << "firmware version:" << info.version
                                 << "; device verison:" << deviceVersion;
    if (info.version == deviceVersion)
        return false;
    if (!info.minVersion.isEmpty() && compareFirmwareVersions(deviceVersion, info.minVersion) < 0) {
        qCDebug(lcMidiDeviceControl)
            << "found device:" << deviceName << "version mismatch; but too old to update";
        return false;
    }
    qCDebug(lcMidiDeviceControl) << "found device:" << deviceName
                                 << "version mismatch; starting updater";
    return true;
}

QString MidiDeviceControl::versionText(const QString& deviceName) const
{
    return propertyText(getProperty(deviceName.toStdString()));
}

QStringList MidiDeviceControl::missingDeviceNames() const
{
    QStringList names;
    for (const zul::refptr<zulDeviceDescription>& description : m_missingDevices)
        names << QString::fromStdString(description->name);
    return names;
}

void MidiDeviceControl::populateMissingDeviceListProperty() const
{
    QStringList entries;
    for (const QString& name : missingDeviceNames())
        entries << QStringLiteral("%1 (%2)").arg(name, versionText(name));
    if (lcMidiDeviceControl().isDebugEnabled())
        qCDebug(lcMidiDeviceControl) << "Devices did not show up." << entries;
    if (const auto list = m_missingDeviceList->translatorAs<StringListTranslator>())
        list->setEntries(entries);
}

void MidiDeviceControl::logMissingDevices() const
{
    for (const QString& name : missingDeviceNames())
        qCDebug(lcMidiDeviceControl) << "Device: " << name;
}

void MidiDeviceControl::timeOut()
{
    checkDevices();
    if (!m_missingDevices.empty())
        populateMissingDeviceListProperty();
}

void MidiDeviceControl::stateChanged(Property* property)
{
    if (property != m_startFirmwareUpdate.get())
        return;
    const auto twoState = m_startFirmwareUpdate->translatorAs<TwoStateTranslator>();
    if (twoState && twoState->state())
        quitAndStartFirmwareUpdate();
}

void MidiDeviceControl::deviceListChanged(zulDeviceListObserverEventType type,
                                          zulDeviceListObservable*)
{
    if (type != DevicesChanged || m_missingDevices.empty())
        return;
    // The sender's observer lock is held here: the check (which identifies, and so talks to the
    // device manager) runs from the event loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_missingDevices.empty())
                return;
            checkDevices();
            logMissingDevices();
        },
        Qt::QueuedConnection);
}

void MidiDeviceControl::quitAndStartFirmwareUpdate()
{
    if (!m_quitStarted) {
        m_quitStarted = true;
        if (m_quitStarter)
            m_quitStarter();
    }
    QCoreApplication::quit();
    QTimer::singleShot(kQuitRepeatMs, Qt::PreciseTimer, this,
                       &MidiDeviceControl::quitAndStartFirmwareUpdate);
}

bool MidiDeviceControl::scanForDfuDevices()
{
    QByteArray output;
    DeviceControlPrograms::run(DeviceControlPrograms::DfuUtil, {QStringLiteral("-l")},
                               DeviceControlPrograms::kDfuListTimeoutMs, &output);
    static const QRegularExpression dfuLine(
        QStringLiteral("^Found DFU:.*alt=([0-9]),.*name=\"(.*)\",.*serial=\"(.*)\""));
    const QStringList lines =
        QString::fromLocal8Bit(output).trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (!dfuLine.match(line).hasMatch())
            continue;
        qDebug().noquote() << "Found DFU device " + line;
        qDebug() << "There are devices present which are in DFU mode. Going to FirmwareUpdater "
                    "immediately";
        quitAndStartFirmwareUpdate();
        return true;
    }
    return false;
}

void MidiDeviceControl::checkDevices()
{
    if (scanForDfuDevices() || m_missingDevices.empty())
        return;
    std::vector<zul::refptr<zulIdentifiedDevice>> identified;
    if (m_host && m_host->deviceIdentifier() && m_host->deviceIdentifier()->midiIdentifier())
        identified = m_host->deviceIdentifier()->midiIdentifier()->identify();

    std::vector<zulDeviceDescription*> found;
    for (const zul::refptr<zulDeviceDescription>& description : m_missingDevices) {
        const QString name = QString::fromStdString(description->name);
        for (const zul::refptr<zulIdentifiedDevice>& device : identified) {
            if (!device || device->name() != description->name)
                continue;
            if (std::find(found.begin(), found.end(), description.get()) == found.end())
                found.push_back(description.get());
            const QString version = versionFromInquiryResponse(*device, kVersionOffset);
            setPropertyText(getProperty(description->name), version);
            if (needsFirmwareUpdate(name, version)) {
                quitAndStartFirmwareUpdate();
                continue;
            }
            FirmwareInfo info;
            if (!readDescription(name, &info) || !info.writeSerial)
                continue;
            synchroniseSerial(device, info);
        }
    }
    for (const zul::refptr<zulIdentifiedDevice>& device : identified) {
        if (device)
            checkAdditionalDevices(*device);
    }
    m_missingDevices.erase(std::remove_if(m_missingDevices.begin(), m_missingDevices.end(),
                                          [&](const zul::refptr<zulDeviceDescription>& d) {
                                              return std::find(found.begin(), found.end(),
                                                               d.get()) != found.end();
                                          }),
                           m_missingDevices.end());
}

void MidiDeviceControl::checkAdditionalDevices(const zulIdentifiedDevice& device)
{
    const auto additional = device.attributes.find("AdditionalDevices");
    if (additional == device.attributes.end())
        return;
    const QStringList entries =
        QString::fromStdString(additional->second).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        const QStringList fields = entry.split(QLatin1Char(','));
        const QString name = fields.value(0).trimmed();
        bool ok = true;
        const int index = fields.size() > 1 ? fields[1].trimmed().toInt(&ok) : 0;
        if (!ok || index < 0) {
            qCWarning(lcMidiDeviceControl) << "Ignoring the additional device entry" << entry;
            continue;
        }
        if (needsFirmwareUpdate(name, versionFromInquiryResponse(device, index)))
            quitAndStartFirmwareUpdate();
    }
}

void MidiDeviceControl::synchroniseSerial(const zul::refptr<zulIdentifiedDevice>& device,
                                          const FirmwareInfo& info)
{
    const QString controllerSerial = serialFromInquiryResponse(*device);
    const QString unitSerial = readDeviceSerialNumber();
    const bool controllerValid = isValidSerial(m_serialTemplateArgument, controllerSerial);
    const bool unitValid = isValidSerial(m_serialTemplateArgument, unitSerial);
    bool wroteToController = false;
    if (controllerValid && (controllerSerial != unitSerial || !unitValid)) {
        writeSerialToDevice(controllerSerial);
    } else if (!controllerValid && unitValid) {
        writeSerialToStm(unitSerial, device, info);
        wroteToController = true;
    }
    setPropertyText(m_deviceSerialNumber, readDeviceSerialNumber());
    setPropertyText(m_stmSerialNumber, wroteToController ? unitSerial : controllerSerial);
}

void MidiDeviceControl::writeSerialToDevice(const QString& serial) const
{
    static const char* const function =
        "void MidiDeviceControl::writeSerialToDevice(const QString&) const";
    qDebug() << function;
    QByteArray output;
    DeviceControlPrograms::run(DeviceControlPrograms::FwSetenv, {QStringLiteral("serial#"), serial},
                               DeviceControlPrograms::kTimeoutMs, &output);
    qDebug() << function << output;
    qDebug() << function << "Current Serial is:" << readDeviceSerialNumber();
}

void MidiDeviceControl::writeSerialToStm(const QString& serial,
                                         const zul::refptr<zulIdentifiedDevice>& device,
                                         const FirmwareInfo& info) const
{
    qDebug() << "void MidiDeviceControl::writeSerialToStm(const QString&, const "
                "zul::refptr<zulIdentifiedDevice>&, const FirmwareInfo&) const";
    if (!device)
        return;
    QStringList tokens = info.serialSysExStart.split(QLatin1Char(' '));
    for (const QChar c : serial)
        tokens << (c.unicode() > 255
                       ? QStringLiteral("00")
                       : QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')));
    for (int i = int(serial.size()); i < kSerialMessageLength; ++i)
        tokens << QStringLiteral("00");
    tokens << QStringLiteral("F7");
    const zulMidiMessage message = sysExFromHexString(tokens.join(QLatin1Char(' ')).toStdString());

    // The inputs are closed afterwards; those that had a receiver (the control surface's
    // assignments, the host) get it back.
    std::vector<std::pair<zul::refptr<zulMidiInDevice>, zulDeviceCallback*>> inputs;
    for (const auto& port : device->inPorts) {
        if (zul::refptr<zulMidiInDevice> input = port ? port->device.lock() : nullptr) {
            inputs.emplace_back(input, input->callback());
            input->open(nullptr);
        }
    }
    std::vector<zul::refptr<zulMidiDevice>> outputs;
    for (const auto& port : device->outPorts) {
        if (zul::refptr<zulMidiDevice> output = port ? port->device.lock() : nullptr) {
            output->open(nullptr);
            outputs.push_back(output);
        }
    }
    for (const zul::refptr<zulMidiDevice>& output : outputs) {
        if (auto* out = dynamic_cast<zulMidiOutDevice*>(output.get()))
            out->send(message);
    }
    for (const auto& [input, previous] : inputs) {
        input->close();
        if (previous)
            input->open(previous);
    }
    for (const zul::refptr<zulMidiDevice>& output : outputs)
        output->close();
}
