// zulHost: the program's device host, node "/Host". Owns the device manager (audio enumerator,
// combined audio device, MIDI inputs) and the device identifier, publishes the audio settings the
// user can choose under "/Host/", restores them from "DeviceConfiguration.json" in the user data
// folder at start-up and saves them there at shutdown. It is the device callback of the audio
// stream: once per buffer, on the audio thread, processAudio hands the buffer to the attached
// client in pieces of at most 1024 frames, stamps the block time and measures the thread load.
// Construction, start-up, shutdown, device-list events and property reactions run on the idle
// thread; processAudio on the audio thread (no locks, no allocation); midiReceived on MIDI input
// threads.
#pragma once

#include "devices/AlsaSequencer.h"
#include "devices/zulDeviceCallback.h"
#include "devices/zulDeviceEvents.h"
#include "devices/zulDeviceManager.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/StateNode.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class QStringList;
class StateDeSerializer;
class zulClient;
class zulCombinedDevice;
class zulDeviceIdentifier;

class zulHost : public StateNode, public zulDeviceCallback, public zulDeviceListObserver
{
public:
    using Settings = std::map<std::string, std::string>;

    // The largest number of frames handed to the client in one call.
    static constexpr unsigned int maxFramesPerCall = 1024;
    // Name of the device state file in the folder of the setting "UserDataDir".
    static const char* const stateFileName;
    // Entry of "AudioDevices" that stands for the system's default output device.
    static const char* const defaultDeviceEntry;

    // Node "/Host" of `stateMap`. Settings read: "UserDataDir" (folder of the device state file),
    // "KnownDeviceList" (path of the known-devices file).
    zulHost(const Settings& settings, StateMap* stateMap);
    // Saves "/Host/" into the device state file, stops the stream, closes the MIDI inputs and
    // releases the device manager.
    ~zulHost() override;

    // Start-up, once, right after construction: restores the saved settings, builds the device
    // manager and the identifier, creates the properties and starts the audio stream.
    void init(const QString& version);
    // The sequencer of the MIDI ports (before init; AlsaSequencer::programDefault() otherwise).
    void setMidiSequencer(std::shared_ptr<AlsaSequencer> sequencer)
    {
        m_midiSequencer = std::move(sequencer);
    }

    // The device manager's combined audio device; null without device manager.
    virtual zulCombinedDevice* audioDevice() const;
    // DevicesChanged: identifies the devices anew and reopens the MIDI inputs.
    void deviceListChanged(zulDeviceListObserverEventType type,
                           zulDeviceListObservable* observable) override;
    // The audio callback: clears the outputs and, with a client attached, runs it.
    void processAudio(zulDevice* device, int inputCount, float* const* inputs, int outputCount,
                      float* const* outputs, unsigned int frames) override;
    // Passed on to the client when one is attached.
    void midiReceived(zulDevice* device, int count, const zulMidiMessage* messages) override;
    // Rebuilds the list of selectable audio devices, keeping the selections where possible.
    virtual void updateAudioDeviceList();
    // Opens every MIDI input with the host as receiver and lists the opened ones in
    // "MidiInDevices".
    virtual void updateMidiInDevices();
    // Reactions to the host's observed properties.
    void stateChanged(Property* property) override;
    // Applies the selected entry of "AudioDevices" to the combined device (unless it is the one
    // applied last and `force` is false).
    void updateAudioDeviceChanged(bool force);

    // The client that receives the audio; null detaches it. Set by the application shell.
    void setClient(zulClient* client) { m_client.store(client, std::memory_order_release); }
    zulClient* client() const { return m_client.load(std::memory_order_acquire); }

    zul::refptr<zulDeviceManager> deviceManager() const { return m_deviceManager; }
    zulDeviceIdentifier* deviceIdentifier() const { return m_deviceIdentifier; }
    const Settings& settings() const { return m_settings; }
    QString stateFileVersion() const { return m_stateFileVersion; }
    // The settings value of `key`; empty when missing.
    std::string setting(const std::string& key) const;

    // Average fraction of a block's duration spent processing, over about one second of audio.
    float threadLoad() const { return m_threadLoad.load(std::memory_order_relaxed); }
    // Time of the block being processed, nanoseconds of CLOCK_MONOTONIC_RAW. Read by the client
    // on the audio thread.
    int64_t blockTime() const { return m_blockTime; }
    // The sample rate the client last accepted (0 before).
    unsigned int clientSampleRate() const { return m_clientSampleRate; }
    int appliedAudioDeviceIndex() const { return m_appliedAudioDeviceIndex; }

    // The entries of "AudioDevices" as the identifier currently sees the devices: empty, or
    // "Default Device" and every identified device with audio, sorted.
    QStringList buildAudioDeviceList() const;

private:
    // Grows the split pointer arrays to the channel counts of the combined device (idle thread,
    // stream stopped).
    void reserveChunkPointers();
    void ensureChunkCapacity(int inputs, int outputs);
    void processSplit(zulClient* client, zulDevice* device, int inputCount, float* const* inputs,
                      int outputCount, float* const* outputs, unsigned int frames);
    void updateLoad(unsigned int frames, unsigned int rate, int64_t startNs);
    void saveDeviceState();
    // Starts the combined device when nothing runs, so that the null output keeps the audio
    // callback going when no device could be opened.
    void keepAudioRunning();

    zul::refptr<zulDeviceManager> m_deviceManager;
    std::atomic<zulClient*> m_client{nullptr};
    Settings m_settings;

    zul::refptr<Property> m_audioDevices;
    zul::refptr<Property> m_audioInputChannel;
    zul::refptr<Property> m_midiInDevices;
    zul::refptr<Property> m_bufferSizes;
    zul::refptr<Property> m_sampleRates;
    zul::refptr<Property> m_upSampleRates;
    zul::refptr<Property> m_controlPanel;
    zul::refptr<Property> m_restartAudio;
    zul::refptr<Property> m_audioInputWarning;
    zul::refptr<Property> m_audioThreadLoad;

    zulDeviceIdentifier* m_deviceIdentifier = nullptr;
    int m_appliedAudioDeviceIndex = -1;
    // The combined device as the audio thread sees it: set at start-up, cleared at shutdown
    // after the stream has stopped.
    std::atomic<zulCombinedDevice*> m_callbackAudioDevice{nullptr};

    float** m_chunkInputPointers = nullptr;
    int m_chunkInputCapacity = 6;
    float** m_chunkOutputPointers = nullptr;
    int m_chunkOutputCapacity = 6;

    std::atomic<float> m_threadLoad{0.0f};
    float m_loadBlockMs = 0.0f;
    float m_loadSumMs = 0.0f;
    int m_loadCount = 0;
    int64_t m_blockTime = 0;
    unsigned int m_clientSampleRate = 0;
    int m_defaultBufferSize = 512;
    QString m_stateFileVersion;
    std::shared_ptr<AlsaSequencer> m_midiSequencer;
};
