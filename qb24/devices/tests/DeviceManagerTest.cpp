// The device manager with real enumerators' interfaces: device lists by type, MIDI names, the
// passing on of device-list events, and what its destruction ends.
#include "devices/zulCombinedDevice.h"
#include "devices/zulDeviceManager.h"
#include "devices/zulMidiInDevice.h"

#include "HostTestSupport.h"

#include "MidiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hosttest::ListedMidiIn;
using hosttest::ListedMidiOut;
using hosttest::ListEnumerator;

class RecordingObserver : public zulDeviceListObserver
{
public:
    RecordingObserver(std::vector<std::string>* log, std::string name)
        : m_log(log), m_name(std::move(name))
    {}
    void deviceListChanged(zulDeviceListObserverEventType type,
                           zulDeviceListObservable* observable) override
    {
        m_log->push_back(m_name + ":" + std::to_string(int(type)));
        sender = observable;
    }
    zulDeviceListObservable* sender = nullptr;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

using miditest::namesOf;

class DeviceManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        midi = zul::make_ref<ListEnumerator>(
            zulDeviceEnumerator::Midi,
            std::list<zul::refptr<zulDevice>>{zul::make_ref<ListedMidiIn>("Midi::In::A"),
                                              zul::make_ref<ListedMidiOut>("Midi::Out::C"),
                                              zul::make_ref<ListedMidiIn>("Midi::In::B")});
        manager = zul::make_ref<zulDeviceManager>(nullptr);
        manager->addEnumerator(midi.get());
    }

    zul::refptr<ListEnumerator> midi;
    zul::refptr<zulDeviceManager> manager;
};

TEST_F(DeviceManager, ListsDevicesByTypeAndMidiNamesInputsFirst)
{
    EXPECT_EQ(namesOf(manager->devicesOfType(zulDevice::MidiInput)),
              (std::vector<std::string>{"Midi::In::A", "Midi::In::B"}));
    EXPECT_EQ(namesOf(manager->devicesOfType(zulDevice::MidiOutput)),
              (std::vector<std::string>{"Midi::Out::C"}));
    EXPECT_TRUE(manager->devicesOfType(zulDevice::AudioOutput).empty());
    EXPECT_EQ(manager->midiDeviceNames(),
              (std::list<std::string>{"Midi::In::A", "Midi::In::B", "Midi::Out::C"}));
}

TEST_F(DeviceManager, FindsMidiInputsByNameOnly)
{
    ASSERT_NE(manager->midiInDevice("Midi::In::B"), nullptr);
    EXPECT_EQ(manager->midiInDevice("Midi::In::B")->name(), "Midi::In::B");
    EXPECT_EQ(manager->midiInDevice("Midi::Out::C"), nullptr);
    EXPECT_EQ(manager->midiInDevice("Midi::In::Z"), nullptr);

    zul::refptr<zulDeviceManager> withoutMidi = zul::make_ref<zulDeviceManager>(nullptr);
    EXPECT_EQ(withoutMidi->midiInDevice("Midi::In::A"), nullptr);
    EXPECT_TRUE(withoutMidi->midiDeviceNames().empty());
}

TEST_F(DeviceManager, PassesEnumeratorEventsToItsObserversInOrderAsSender)
{
    std::vector<std::string> log;
    RecordingObserver host(&log, "host");
    RecordingObserver didiro(&log, "didiro");
    manager->addObserver(&host);
    manager->addObserver(&didiro);
    manager->addObserver(&didiro); // registered twice: called twice

    midi->announce(DevicesAboutToChange);
    midi->announce(DevicesChanged);

    EXPECT_EQ(log, (std::vector<std::string>{"host:7", "didiro:7", "didiro:7", "host:6", "didiro:6",
                                             "didiro:6"}));
    EXPECT_EQ(host.sender, static_cast<zulDeviceListObservable*>(manager.get()));

    // An observer that goes away unregisters and is not called again.
    manager->removeObserver(&didiro);
    log.clear();
    midi->announce(DevicesChanged);
    EXPECT_EQ(log, (std::vector<std::string>{"host:6"}));
    manager->removeObserver(&host);
}

// A combined device on the base operations only, whose contained devices record open and close.
class RecordingAudioDevice : public zulAudioDevice
{
public:
    explicit RecordingAudioDevice(int type) : m_type(type) {}
    std::string name() const override { return "Audio"; }
    std::string internalName() const override { return "Audio"; }
    int type() const override { return m_type; }
    int setOption(int, int) override { return 0; }
    int channelCount() const override { return 2; }
    unsigned int sampleRate() const override { return 48000; }
    unsigned int bufferSize() const override { return 256; }
    std::vector<unsigned int> supportedSampleRates() const override { return {48000}; }
    std::vector<unsigned int> supportedBufferSizes() const override { return {256}; }
    void setSampleRate(unsigned int) override {}
    void setBufferSize(unsigned int) override {}
    bool open() override
    {
        ++opens;
        return true;
    }
    void close() override { ++closes; }
    bool isDefault() const override { return true; }
    void reset() override {}

    int opens = 0;
    int closes = 0;

private:
    int m_type;
};

class BaseCombinedDevice : public zulCombinedDevice
{
public:
    std::vector<unsigned int> supportedSampleRates() const override { return {48000}; }
    std::vector<unsigned int> supportedBufferSizes() const override { return {256}; }
};

TEST_F(DeviceManager, DestructionStopsTheAudioDeviceAndShutsTheEnumeratorsDown)
{
    zul::refptr<RecordingAudioDevice> output =
        zul::make_ref<RecordingAudioDevice>(zulDevice::AudioOutput);
    zul::refptr<BaseCombinedDevice> combined = zul::make_ref<BaseCombinedDevice>();
    zul::refptr<ListEnumerator> audio = zul::make_ref<ListEnumerator>(
        zulDeviceEnumerator::Audio, std::list<zul::refptr<zulDevice>>{output});
    manager->addAudioEnumerator(audio.get(), combined.get());
    combined->addDevice(output.get(), 1);
    ASSERT_TRUE(combined->start());
    ASSERT_TRUE(combined->isRunning());
    EXPECT_EQ(manager->audioDevice(), combined.get());

    manager.reset();

    EXPECT_FALSE(combined->isRunning());
    EXPECT_EQ(output->closes, 1);
    EXPECT_EQ(audio->shutdowns, 1);
    EXPECT_EQ(midi->shutdowns, 1);
    EXPECT_EQ(midi->observerCount(), 0u);
}

} // namespace
