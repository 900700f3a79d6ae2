#include "devices/zulHost.h"

#include "devices/MidiDeviceEnumerator.h"
#include "devices/RTAudioCombinedDevice.h"
#include "devices/RTAudioEnumerator.h"
#include "devices/zulAudioDevice.h"
#include "devices/zulClient.h"
#include "devices/zulCombinedDevice.h"
#include "devices/zulDeviceIdentifier.h"
#include "devices/zulDeviceManager.h"
#include "devices/zulMidiInDevice.h"
#include "statemap/io/StateDeSerializer.h"
#include "statemap/io/StateSerializer.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/StateMap.h"

#include <QDebug>
#include <QDir>
#include <QJsonObject>
#include <QStringList>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <ctime>

const char* const zulHost::stateFileName = "DeviceConfiguration.json";
const char* const zulHost::defaultDeviceEntry = "Default Device";

namespace {

int64_t rawMonotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    return int64_t(now.tv_sec) * 1000000000LL + int64_t(now.tv_nsec);
}

QStringList numberList(const std::vector<unsigned int>& values)
{
    QStringList list;
    for (unsigned int value : values)
        list << QString::number(value);
    return list;
}

bool isDefaultEntry(const QString& text)
{
    return text == QLatin1String("Audio::Default") || text == QLatin1String("Default");
}

// The selected entry of a string-list property read as an unsigned decimal number (0 when it
// is not one).
unsigned int selectedNumber(const zul::refptr<Property>& property)
{
    const zul::refptr<StringListTranslator> list = property->translatorAs<StringListTranslator>();
    return list ? list->toString().toUInt() : 0u;
}

bool isPressed(Property* property)
{
    const zul::refptr<TwoStateTranslator> trigger = property->translatorAs<TwoStateTranslator>();
    return trigger && trigger->state();
}

void releaseTrigger(Property* property)
{
    if (const zul::refptr<TwoStateTranslator> trigger =
            property->translatorAs<TwoStateTranslator>())
        trigger->setState(false);
}

} // namespace

zulHost::zulHost(const Settings& settings, StateMap* stateMap)
    : StateNode(nullptr, "Host", stateMap, 0), m_settings(settings)
{}

zulHost::~zulHost()
{
    saveDeviceState();

    if (m_deviceManager) {
        if (zulCombinedDevice* combined = m_deviceManager->audioDevice())
            combined->stop();
        for (const zul::refptr<zulDevice>& device :
             m_deviceManager->devicesOfType(zulDevice::MidiInput))
            if (auto* input = dynamic_cast<zulMidiInDevice*>(device.get()))
                input->close();
    }
    m_callbackAudioDevice.store(nullptr, std::memory_order_release);

    delete m_deviceIdentifier;
    m_deviceIdentifier = nullptr;

    if (m_deviceManager)
        m_deviceManager->removeObserver(this);
    m_deviceManager.reset();

    delete[] m_chunkInputPointers;
    delete[] m_chunkOutputPointers;
}

std::string zulHost::setting(const std::string& key) const
{
    auto it = m_settings.find(key);
    return it == m_settings.end() ? std::string() : it->second;
}

void zulHost::saveDeviceState()
{
    const QString folder = QString::fromStdString(setting("UserDataDir"));
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) {
        qWarning() << "zulHost ( Line:" << 74 << "):"
                   << "Couldn't save configuration, folder" << folder << "does not exist!";
        return;
    }
    StateSerializer serializer(stateMap(), nullptr);
    serializer.writeFile(dir.filePath(QString::fromLatin1(stateFileName)),
                         {QStringLiteral("/Host/")}, m_stateFileVersion);
}

void zulHost::init(const QString& version)
{
    // Saved settings: the device state file of this program version, attached to the map so
    // that the properties created below take their saved values.
    const QDir userDataDir(QString::fromStdString(setting("UserDataDir")));
    m_stateFileVersion = version;
    zul::refptr<StateDeSerializer> reader = zul::make_ref<StateDeSerializer>(stateMap(), version);
    QJsonObject document;
    if (!setting("UserDataDir").empty())
        document = reader->readJsonFile(userDataDir.filePath(QString::fromLatin1(stateFileName)));
    // Only a file of exactly this version is used; one of any other version is ignored whole.
    const QString fileVersion = document.value(QStringLiteral("info"))
                                    .toObject()
                                    .value(QStringLiteral("version"))
                                    .toString();
    if (fileVersion != version)
        document = QJsonObject();
    reader->setDocument(document);
    stateMap()->setDeSerializer(reader);

    // Device manager (with the hot plugger), the MIDI enumerator over the hot plugger, the audio
    // enumerator with its RtAudio instance and combined device.
    zul::refptr<zulDeviceManager> deviceManager = zul::make_ref<zulDeviceManager>(this);
    zul::refptr<MidiDeviceEnumerator> midiEnumerator = zul::make_ref<MidiDeviceEnumerator>(
        deviceManager->hotPlugger(),
        m_midiSequencer ? m_midiSequencer : AlsaSequencer::programDefault());
    zul::refptr<RTAudioEnumerator> audioEnumerator = zul::make_ref<RTAudioEnumerator>(this);
    deviceManager->addAudioEnumerator(audioEnumerator.get(), audioEnumerator->combinedDevice());

    // The default devices as primary devices, 256 frames at 44100 Hz. A device that cannot
    // run at 44100 Hz (a fixed-rate server) starts at the first rate it lists instead, so that
    // the stream can be opened at all.
    zulCombinedDevice* combined = deviceManager->audioDevice();
    if (combined) {
        combined->addDevice(deviceManager->defaultOutputDevice(), 1);
        combined->addDevice(deviceManager->defaultInputDevice(), 1);
        combined->setBufferSize(256);
        if (!combined->setSampleRate(44100)) {
            const std::vector<unsigned int> rates = combined->supportedSampleRates();
            if (!rates.empty() && !combined->isSampleRateSupported(combined->sampleRate()))
                combined->setSampleRate(rates.front());
        }
    }

    deviceManager->addEnumerator(midiEnumerator.get());

    // The manager is complete: the enumerators list their devices, the host hears their events.
    m_deviceManager = deviceManager;
    m_callbackAudioDevice.store(combined, std::memory_order_release);
    for (const zul::refptr<zulDeviceEnumerator>& enumerator : m_deviceManager->enumerators())
        enumerator->refresh();
    m_deviceManager->addObserver(this);

    // Identification, and the split pointer arrays for the channels of the chosen devices.
    m_deviceIdentifier = new zulDeviceIdentifier(m_deviceManager.get(), setting("KnownDeviceList"));
    reserveChunkPointers();

    // The selectable devices; applying the selection starts the stream.
    const QStringList devices = buildAudioDeviceList();
    const int defaultIndex = std::max(0, devices.indexOf(QString::fromLatin1(defaultDeviceEntry)));
    m_audioDevices = createProperty(
        "AudioDevices", State::makeStringList(defaultIndex, defaultIndex, devices, true),
        Observe | Persistent);
    m_controlPanel =
        createProperty("AudioDeviceControlPanel", State::makeActionTrigger("Off", "On"), Observe);
    updateAudioDeviceChanged(true);

    m_audioInputChannel =
        createProperty("AudioInputChannel", State::makeStringList(0, 0, QStringList(), true),
                       Observe | Persistent);
    m_midiInDevices =
        createProperty("MidiInDevices", State::makeStringList(0, 0, QStringList(), true),
                       Observe | Force | Persistent);

    // Buffer sizes, sample rates and upsampling rates of the combined device. Restored
    // selections take effect only when they change later (restoring tells no observer).
    combined = audioDevice();
    const QStringList bufferSizes =
        combined ? numberList(combined->supportedBufferSizes()) : QStringList();
    const int bufferIndex = std::max(0, bufferSizes.indexOf(QString::number(m_defaultBufferSize)));
    m_bufferSizes = createProperty(
        "AudioDeviceBufferSizes",
        State::makeStringList(bufferIndex, bufferIndex, bufferSizes, true), Observe | Persistent);

    const QStringList sampleRates =
        combined ? numberList(combined->supportedSampleRates()) : QStringList();
    int rateIndex = combined ? sampleRates.indexOf(QString::number(combined->sampleRate())) : -1;
    if (rateIndex < 0)
        rateIndex = sampleRates.indexOf(QStringLiteral("44100"));
    rateIndex = std::max(0, rateIndex);
    m_sampleRates = createProperty("AudioDeviceSampleRates",
                                   State::makeStringList(rateIndex, rateIndex, sampleRates, true),
                                   Observe | Persistent);

    const QStringList upSampleRates =
        combined ? numberList(combined->supportedUpsamplingRates()) : QStringList();
    m_upSampleRates = createProperty("AudioDeviceUpSampleRates",
                                     State::makeStringList(-1, -1, upSampleRates, true), Observe);

    m_audioInputWarning =
        createProperty("AudioInputWarning", State::createEmptyString(), Force | Persistent);
    m_audioThreadLoad = createProperty(
        "AudioThreadLoad",
        State::makeNormalizedFloat("%.0f %%", 0, nullptr, 0.0f, 0.0f, 0.0f, 100.0f, 1.0f), Force);
    m_restartAudio =
        createProperty("RestartCurrentAudioDevice", State::createEmptyActionTrigger(), Observe);

    // Done restoring; open the MIDI inputs.
    reader->reset();
    if (!m_chunkInputPointers)
        m_chunkInputPointers = new float*[std::size_t(m_chunkInputCapacity)]();
    if (!m_chunkOutputPointers)
        m_chunkOutputPointers = new float*[std::size_t(m_chunkOutputCapacity)]();
    updateMidiInDevices();
}

zulCombinedDevice* zulHost::audioDevice() const
{
    return m_deviceManager ? m_deviceManager->audioDevice() : nullptr;
}

QStringList zulHost::buildAudioDeviceList() const
{
    QStringList list;
    if (!m_deviceManager || !m_deviceIdentifier)
        return list;
    const std::vector<zul::refptr<zulIdentifiedDevice>> devices = m_deviceIdentifier->identify();
    if (devices.empty())
        return list;
    list << QString::fromLatin1(defaultDeviceEntry);
    for (const zul::refptr<zulIdentifiedDevice>& device : devices)
        if (device->audio)
            list << QString::fromStdString(device->displayName);
    std::stable_sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        const bool aDefault = isDefaultEntry(a);
        const bool bDefault = isDefaultEntry(b);
        if (aDefault != bDefault)
            return aDefault;
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return list;
}

void zulHost::updateAudioDeviceChanged(bool force)
{
    if (!m_audioDevices || !m_deviceManager)
        return;
    const zul::refptr<StringListTranslator> list =
        m_audioDevices->translatorAs<StringListTranslator>();
    if (!list)
        return;
    const int index = list->index();
    if (!force && index == m_appliedAudioDeviceIndex)
        return;

    const QString entry = list->toString();
    std::string deviceName = entry.toStdString();
    if (m_deviceIdentifier) {
        const std::map<std::string, std::string> names = m_deviceIdentifier->audioNameMap();
        auto it = names.find(deviceName);
        if (it != names.end())
            deviceName = it->second;
        m_deviceIdentifier->identifyAudioDevices();
    }

    zul::refptr<zulDevice> device;
    if (entry == QLatin1String(defaultDeviceEntry)) {
        device = m_deviceManager->defaultOutputDevice();
    } else {
        for (const zul::refptr<zulDevice>& candidate :
             m_deviceManager->devicesOfType(zulDevice::AudioOutput)) {
            if (candidate->name() == deviceName) {
                device = candidate;
                break;
            }
        }
    }

    zulCombinedDevice* combined = audioDevice();
    if (!device) {
        qWarning() << "void zulHost::updateAudioDeviceChanged(bool)"
                   << "Failed to fetch the audio device " << deviceName.c_str()
                   << " from the device manager.";
        m_appliedAudioDeviceIndex = index;
        keepAudioRunning();
        return;
    }
    if (!combined) {
        m_appliedAudioDeviceIndex = index;
        return;
    }
    // Already the stream's device: nothing to change.
    if (combined->isRunning() && combined->isCurrentDevice(device.get())) {
        m_appliedAudioDeviceIndex = index;
        return;
    }
    combined->stop();
    combined->addDevice(device.get(), 1);
    reserveChunkPointers();
    combined->start();
    m_appliedAudioDeviceIndex = index;
}

void zulHost::keepAudioRunning()
{
    zulCombinedDevice* combined = audioDevice();
    if (combined && !combined->isRunning())
        combined->start();
}

void zulHost::updateAudioDeviceList()
{
    if (!m_deviceManager || !m_audioDevices)
        return;
    const auto listOf = [](const zul::refptr<Property>& property) {
        return property ? property->translatorAs<StringListTranslator>()
                        : zul::refptr<StringListTranslator>();
    };
    const zul::refptr<StringListTranslator> bufferSizes = listOf(m_bufferSizes);
    const zul::refptr<StringListTranslator> sampleRates = listOf(m_sampleRates);
    const QString bufferSize = bufferSizes ? bufferSizes->toString() : QString();
    const QString sampleRate = sampleRates ? sampleRates->toString() : QString();

    const QStringList devices = buildAudioDeviceList();
    m_appliedAudioDeviceIndex = -1;
    const zul::refptr<StringListTranslator> current = listOf(m_audioDevices);
    int index = current ? devices.indexOf(current->toString()) : -1;
    if (index < 0)
        index = devices.indexOf(QString::fromLatin1(defaultDeviceEntry));
    if (index < 0)
        index = 0;
    m_audioDevices->setState(State::makeStringList(index, index, devices, true));

    if (sampleRates) {
        const int i = sampleRates->entries().indexOf(sampleRate);
        if (i >= 0)
            sampleRates->setIndex(i);
    }
    if (bufferSizes) {
        const int i = bufferSizes->entries().indexOf(bufferSize);
        if (i >= 0)
            bufferSizes->setIndex(i);
    }
}

void zulHost::updateMidiInDevices()
{
    if (!m_deviceManager)
        return;
    QStringList opened;
    for (const std::string& name : m_deviceManager->midiDeviceNames()) {
        zulDeviceEnumerator* midi = m_deviceManager->enumeratorOfType(zulDeviceEnumerator::Midi);
        if (!midi)
            continue;
        auto* input = dynamic_cast<zulMidiInDevice*>(midi->deviceByName(name));
        if (!input)
            continue;
        // An input the host opened on an earlier change is still its own: listed as well.
        if (input->callback() == this || input->open(this))
            opened << QString::fromStdString(input->name());
    }
    if (m_midiInDevices)
        m_midiInDevices->setState(State::makeStringList(0, 0, opened, true));
}

void zulHost::deviceListChanged(zulDeviceListObserverEventType type, zulDeviceListObservable*)
{
    if (type != DevicesChanged)
        return;
    if (m_deviceIdentifier)
        m_deviceIdentifier->identify();
    updateMidiInDevices();
}

void zulHost::stateChanged(Property* property)
{
    if (!property)
        return;
    zulCombinedDevice* combined = audioDevice();
    if (property == m_bufferSizes.get()) {
        if (combined)
            combined->setBufferSize(selectedNumber(m_bufferSizes));
    } else if (property == m_sampleRates.get()) {
        const unsigned int rate = selectedNumber(m_sampleRates);
        if (combined)
            combined->setSampleRate(rate);
    } else if (property == m_upSampleRates.get()) {
        if (combined)
            combined->setUpsamplingRate(selectedNumber(m_upSampleRates));
    } else if (property == m_audioDevices.get()) {
        updateAudioDeviceChanged(false);
    } else if (property == m_audioInputChannel.get()) {
        if (combined) {
            if (const zul::refptr<StringListTranslator> list =
                    m_audioDevices->translatorAs<StringListTranslator>())
                list->setIndex(list->index());
            if (const zul::refptr<StringTranslator> warning =
                    m_audioInputWarning ? m_audioInputWarning->translatorAs<StringTranslator>()
                                        : zul::refptr<StringTranslator>())
                warning->setString(QString());
        }
    } else if (property == m_controlPanel.get()) {
        if (isPressed(property)) {
            if (combined) {
                zul::refptr<zulCombinedDevice> device(combined);
                QThreadPool::globalInstance()->start([device] { device->showControlPanel(); });
            }
            releaseTrigger(property);
        }
    } else if (property == m_restartAudio.get()) {
        if (isPressed(property)) {
            if (combined) {
                qCritical() << "Restarting audio ...";
                combined->stop();
                combined->start();
            }
            releaseTrigger(property);
        }
    }
}

void zulHost::midiReceived(zulDevice* device, int count, const zulMidiMessage* messages)
{
    if (zulClient* c = client())
        c->midiReceived(device, count, messages);
}

void zulHost::reserveChunkPointers()
{
    zulCombinedDevice* combined = audioDevice();
    if (!combined)
        return;
    int inputs = 0;
    int outputs = 0;
    for (const zul::refptr<zulDevice>& device : combined->containedDevices()) {
        auto* audio = dynamic_cast<zulAudioDevice*>(device.get());
        if (!audio)
            continue;
        if (device->type() == zulDevice::AudioInput)
            inputs = std::max(inputs, audio->channelCount());
        else if (device->type() == zulDevice::AudioOutput)
            outputs = std::max(outputs, audio->channelCount());
    }
    ensureChunkCapacity(inputs, outputs);
}

void zulHost::ensureChunkCapacity(int inputs, int outputs)
{
    if (!m_chunkInputPointers || inputs > m_chunkInputCapacity) {
        delete[] m_chunkInputPointers;
        m_chunkInputCapacity = std::max(m_chunkInputCapacity, inputs);
        m_chunkInputPointers = new float*[std::size_t(m_chunkInputCapacity)]();
    }
    if (!m_chunkOutputPointers || outputs > m_chunkOutputCapacity) {
        delete[] m_chunkOutputPointers;
        m_chunkOutputCapacity = std::max(m_chunkOutputCapacity, outputs);
        m_chunkOutputPointers = new float*[std::size_t(m_chunkOutputCapacity)]();
    }
}

void zulHost::processAudio(zulDevice* device, int inputCount, float* const* inputs, int outputCount,
                           float* const* outputs, unsigned int frames)
{
    if (outputs) {
        for (int i = 0; i < outputCount; ++i)
            if (outputs[i])
                std::memset(outputs[i], 0, sizeof(float) * frames);
    }
    zulClient* client = m_client.load(std::memory_order_acquire);
    if (!client)
        return;

    const int64_t startNs = rawMonotonicNs();
    m_blockTime = startNs;
    unsigned int streamRate = 0;
    if (zulCombinedDevice* combined = m_callbackAudioDevice.load(std::memory_order_acquire)) {
        streamRate = combined->sampleRate();
        if (streamRate != m_clientSampleRate && client->setSampleRate(streamRate))
            m_clientSampleRate = streamRate;
    }

    if (frames <= maxFramesPerCall)
        client->process(device, inputCount, inputs, outputCount, outputs, frames);
    else
        processSplit(client, device, inputCount, inputs, outputCount, outputs, frames);

    updateLoad(frames, streamRate ? streamRate : m_clientSampleRate, startNs);
}

void zulHost::processSplit(zulClient* client, zulDevice* device, int inputCount,
                           float* const* inputs, int outputCount, float* const* outputs,
                           unsigned int frames)
{
    // Normally sized at start-up and at device changes; growing here is the rare fallback for a
    // stream with more channels than announced.
    if (inputCount > m_chunkInputCapacity || outputCount > m_chunkOutputCapacity ||
        !m_chunkInputPointers || !m_chunkOutputPointers)
        ensureChunkCapacity(inputCount, outputCount);

    float** chunkInputs = inputs ? m_chunkInputPointers : nullptr;
    float** chunkOutputs = outputs ? m_chunkOutputPointers : nullptr;
    for (int i = 0; chunkInputs && i < inputCount; ++i)
        chunkInputs[i] = inputs[i];
    for (int i = 0; chunkOutputs && i < outputCount; ++i)
        chunkOutputs[i] = outputs[i];

    // The time of each piece follows from the frames before it. Without a known rate the block
    // time stays at the buffer's time.
    const unsigned int rate = m_clientSampleRate;
    const auto advanceTime = [this, rate](unsigned int n) {
        if (rate != 0)
            m_blockTime += int64_t(double(n) * 1000000000.0 / double(rate));
    };

    unsigned int remaining = frames;
    while (remaining > maxFramesPerCall) {
        client->process(device, inputCount, chunkInputs, outputCount, chunkOutputs,
                        maxFramesPerCall);
        for (int i = 0; chunkInputs && i < inputCount; ++i)
            chunkInputs[i] += maxFramesPerCall;
        for (int i = 0; chunkOutputs && i < outputCount; ++i)
            chunkOutputs[i] += maxFramesPerCall;
        advanceTime(maxFramesPerCall);
        remaining -= maxFramesPerCall;
    }
    client->process(device, inputCount, chunkInputs, outputCount, chunkOutputs, remaining);
    advanceTime(remaining);
}

void zulHost::updateLoad(unsigned int frames, unsigned int rate, int64_t startNs)
{
    if (frames == 0)
        return;
    // The block duration and the window of about one second follow the stream's rate.
    if (rate == 0)
        rate = 44100;
    const float blockMs = float(frames) / float(rate) * 1000.0f;
    if (blockMs != m_loadBlockMs) {
        m_loadBlockMs = blockMs;
        m_loadSumMs = 0.0f;
        m_loadCount = 0;
    }
    const int window = std::max(1, int(rate / frames));
    if (m_loadCount < window) {
        ++m_loadCount;
        m_loadSumMs += float(double(rawMonotonicNs() - startNs) / 1.0e6);
    } else {
        m_threadLoad.store(m_loadSumMs / float(m_loadCount) / blockMs, std::memory_order_relaxed);
        m_loadSumMs = 0.0f;
        m_loadCount = 0;
    }
}
