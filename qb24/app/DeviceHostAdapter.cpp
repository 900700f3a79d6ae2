#include "app/DeviceHostAdapter.h"

#include "devices/RTAudioCombinedDevice.h"
#include "devices/RTAudioDevice.h"
#include "devices/zulAudioDevice.h"
#include "devices/zulCombinedDevice.h"
#include "devices/zulDeviceHotPlugger.h"
#include "devices/zulDeviceManager.h"
#include "devices/zulHost.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <rtaudio/RtAudio.h>

void DeviceHostAdapter::install()
{
    HostInterface::setFactory(&DeviceHostAdapter::create);
}

zul::refptr<HostInterface> DeviceHostAdapter::create(const AppPathTable& pathTable,
                                                     StateMap* stateMap)
{
    return zul::refptr<HostInterface>(new DeviceHostAdapter(pathTable, stateMap));
}

DeviceHostAdapter::DeviceHostAdapter(const AppPathTable& pathTable, StateMap* stateMap)
    : m_host(
          zul::make_ref<zulHost>(zulHost::Settings(pathTable.begin(), pathTable.end()), stateMap))
{}

DeviceHostAdapter::~DeviceHostAdapter()
{
    m_host->setClient(nullptr);
    stopAudioDevice();
    m_bridge.attach(nullptr);
    qCInfo(lcBrellix) << "Audio blocks processed by the client:" << m_bridge.blocksForwarded();
}

void DeviceHostAdapter::init(const QString& version)
{
    m_host->init(version);
    if (const zul::refptr<StateMap> map = m_host->stateMap())
        m_threadLoad = map->findProperty("/Host/AudioThreadLoad");
    qCInfo(lcBrellix).noquote() << "Audio stream:" << streamDescription();
}

bool DeviceHostAdapter::hasDeviceManager() const
{
    return bool(m_host->deviceManager());
}

zul::refptr<zulDeviceHotPlugger> DeviceHostAdapter::hotPlugger() const
{
    const zul::refptr<zulDeviceManager> manager = m_host->deviceManager();
    return manager ? manager->hotPlugger() : zul::refptr<zulDeviceHotPlugger>();
}

void DeviceHostAdapter::idle()
{
    const zul::refptr<zulDeviceManager> manager = m_host->deviceManager();
    if (!manager)
        return;
    for (const zul::refptr<zulDeviceEnumerator>& enumerator : manager->enumerators())
        enumerator->idle();
    copyThreadLoad();
    if (!m_firstBlockReported && m_bridge.blocksForwarded() > 0) {
        m_firstBlockReported = true;
        qCInfo(lcBrellix) << "The audio callback reaches the client";
    }
}

void DeviceHostAdapter::copyThreadLoad()
{
    if (!m_threadLoad)
        return;
    // The host publishes a new figure about once a second; only a new figure is written.
    const float load = m_host->threadLoad();
    if (load == m_copiedThreadLoad)
        return;
    m_copiedThreadLoad = load;
    if (const zul::refptr<NormalizedFloatTranslator> value =
            m_threadLoad->translatorAs<NormalizedFloatTranslator>()) {
        if (value->value() != load)
            value->setValue(0u, 0u, load);
    }
}

unsigned int DeviceHostAdapter::maximumBufferSize() const
{
    return zulHost::maxFramesPerCall;
}

zul::refptr<zulAudioDevice> DeviceHostAdapter::currentAudioDevice() const
{
    zulCombinedDevice* combined = m_host->audioDevice();
    if (!combined)
        return zul::refptr<zulAudioDevice>();
    if (auto* rtCombined = dynamic_cast<RTAudioCombinedDevice*>(combined))
        return zul::refptr<zulAudioDevice>(rtCombined->outputDevice().get());
    const std::list<zul::refptr<zulDevice>> outputs = combined->outputDevices();
    return zul::refptr<zulAudioDevice>(
        outputs.empty() ? nullptr : dynamic_cast<zulAudioDevice*>(outputs.front().get()));
}

int DeviceHostAdapter::outputChannelCount() const
{
    const zul::refptr<zulAudioDevice> output = currentAudioDevice();
    return output ? output->channelCount() : -1;
}

std::string DeviceHostAdapter::pathTableEntry(const std::string& key) const
{
    return m_host->setting(key);
}

void DeviceHostAdapter::setClient(BrellixClient* client)
{
    if (client) {
        m_bridge.attach(client);
        m_host->setClient(&m_bridge);
    } else {
        m_host->setClient(nullptr);
        m_bridge.attach(nullptr);
    }
}

void DeviceHostAdapter::stopAudioDevice()
{
    if (zulCombinedDevice* combined = m_host->audioDevice())
        combined->stop();
}

int64_t DeviceHostAdapter::blockTime() const
{
    return m_host->blockTime();
}

QString DeviceHostAdapter::streamDescription() const
{
    zulCombinedDevice* combined = m_host->audioDevice();
    if (!combined)
        return QStringLiteral("none (no audio device)");
    auto* rtCombined = dynamic_cast<RTAudioCombinedDevice*>(combined);
    if (rtCombined && rtCombined->isUsingNullOutput())
        return QStringLiteral("null output, %1 Hz, %2 frames")
            .arg(combined->sampleRate())
            .arg(combined->bufferSize());
    if (!combined->isRunning())
        return QStringLiteral("stopped");
    QString api;
    QString name;
    if (rtCombined && rtCombined->outputDevice()) {
        const zul::refptr<RTAudioDevice> output = rtCombined->outputDevice();
        name = QString::fromStdString(output->deviceInfo().name);
        if (output->rtAudio())
            api = QString::fromStdString(
                RtAudio::getApiDisplayName(output->rtAudio()->getCurrentApi()));
    }
    const int channels = outputChannelCount();
    return QStringLiteral("%1 \"%2\", %3 Hz, %4 frames, %5 output channels")
        .arg(api.isEmpty() ? QStringLiteral("device") : api, name)
        .arg(rtCombined ? rtCombined->streamSampleRate() : combined->sampleRate())
        .arg(combined->bufferSize())
        .arg(channels);
}
