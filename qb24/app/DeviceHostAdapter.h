// DeviceHostAdapter: the device host (zulHost, node "/Host": audio devices, the duplex stream,
// MIDI inputs) behind the shell's HostInterface. install() makes the start-up sequence create it;
// it hands the host a copy of the path table as its settings, connects the application client to
// the audio callback through a HostClientBridge and does the host's share of the idle tick.
// Idle thread; the bridge it owns runs on the audio thread.
#pragma once

#include "app/HostClientBridge.h"
#include "app/HostInterface.h"

class Property;
class zulAudioDevice;
class zulHost;

class DeviceHostAdapter : public HostInterface
{
public:
    // Installs create() as the factory of HostInterface::create.
    static void install();
    static zul::refptr<HostInterface> create(const AppPathTable& pathTable, StateMap* stateMap);

    DeviceHostAdapter(const AppPathTable& pathTable, StateMap* stateMap);
    // Detaches the client and stops the stream before the host goes, so that no callback reaches
    // the bridge afterwards (the host itself may be destroyed later by the garbage collector).
    // Logs how many blocks the client processed.
    ~DeviceHostAdapter() override;

    void init(const QString& version) override;
    bool hasDeviceManager() const override;
    // The enumerators' idle work, then the measured audio-thread load into "/Host/AudioThreadLoad"
    // when it changed. Logs once when the first audio block has reached the client.
    void idle() override;
    // The host never hands the client more frames than this at once.
    unsigned int maximumBufferSize() const override;
    // Channels of the output device the stream runs on; -1 without one.
    int outputChannelCount() const override;
    zul::refptr<zulAudioDevice> currentAudioDevice() const override;
    std::string pathTableEntry(const std::string& key) const override;
    void setClient(BrellixClient* client) override;
    void stopAudioDevice() override;
    int64_t blockTime() const override;
    zul::refptr<zulDeviceHotPlugger> hotPlugger() const override;

    zulHost* host() const { return m_host.get(); }
    const HostClientBridge& bridge() const { return m_bridge; }
    // A one-line description of what the audio callback runs on ("JACK ... system, 48000 Hz, ..."
    // or the null output); also logged at the end of init.
    QString streamDescription() const;

private:
    void copyThreadLoad();

    HostClientBridge m_bridge;
    zul::refptr<zulHost> m_host;
    zul::refptr<Property> m_threadLoad;
    float m_copiedThreadLoad = 0.0f;
    bool m_firstBlockReported = false;
};
