// Shared pieces of the device host tests: a real state map on the test's thread, a catcher of
// log messages, a client that records every block it is given, and a device callback that
// counts the buffers of a running stream.
#pragma once

#include "devices/zulClient.h"
#include "devices/zulDeviceCallback.h"
#include "devices/zulDeviceEnumerator.h"
#include "devices/zulMidiInDevice.h"
#include "statemap/base/refptr.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"
#include "testsupport/JackServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace hosttest {

inline zul::refptr<StateMap> makeStateMap()
{
    zul::refptr<StateMap> map(new BrellixStateMap(new BrellixTranslatorFactory()));
    map->setIdleThread(QThread::currentThreadId());
    return map;
}

inline zul::refptr<StringListTranslator> listOf(StateMap* map, const char* path)
{
    return map->getProperty(path)->translatorAs<StringListTranslator>();
}

// Collects the messages of a minimum severity logged while it exists (any thread).
class LogCatcher
{
public:
    LogCatcher()
    {
        current() = this;
        m_previous = qInstallMessageHandler(&LogCatcher::handler);
    }
    ~LogCatcher()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    QStringList messages() const
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }
    bool contains(const QString& part) const
    {
        for (const QString& m : messages())
            if (m.contains(part))
                return true;
        return false;
    }
    int count(const QString& part) const
    {
        int n = 0;
        for (const QString& m : messages())
            n += m.contains(part) ? 1 : 0;
        return n;
    }

private:
    static LogCatcher*& current()
    {
        static LogCatcher* instance = nullptr;
        return instance;
    }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (LogCatcher* self = current()) {
            QMutexLocker lock(&self->m_mutex);
            self->m_messages.append(message);
        }
    }
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_messages;
};

// Counts events from another thread and lets the test thread wait for a number of them.
class EventCounter
{
public:
    void add()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_count;
        }
        m_changed.notify_all();
    }
    int64_t count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }
    // Waits until the count reaches `target`; false when `timeout` passes first.
    bool waitFor(int64_t target, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_count >= target; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int64_t m_count = 0;
};

// One call of zulClient::process as the client saw it.
struct ProcessCall
{
    int inputCount = 0;
    int outputCount = 0;
    std::vector<const float*> inputs;
    std::vector<const float*> outputs;
    unsigned int frames = 0;
    int64_t blockTime = 0;
};

// A client that records every block (and can be told to throw). blockTimeSource reads the host's
// block time during process, as the real client does.
class RecordingClient : public zulClient
{
public:
    std::function<int64_t()> blockTimeSource;
    std::atomic<bool> throwInProcess{false};
    std::atomic<bool> acceptSampleRate{true};
    // Value written into every output sample, to see that the outputs reach the device.
    float outputValue = 0.5f;

    void process(zulDevice*, int inputCount, float* const* inputs, int outputCount,
                 float* const* outputs, unsigned int frames) override
    {
        ProcessCall call;
        call.inputCount = inputCount;
        call.outputCount = outputCount;
        for (int i = 0; inputs && i < inputCount; ++i)
            call.inputs.push_back(inputs[i]);
        for (int i = 0; outputs && i < outputCount; ++i) {
            call.outputs.push_back(outputs[i]);
            for (unsigned int f = 0; f < frames; ++f)
                outputs[i][f] = outputValue;
        }
        call.frames = frames;
        call.blockTime = blockTimeSource ? blockTimeSource() : 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back(std::move(call));
        }
        processed.add();
        if (throwInProcess.load())
            throw std::runtime_error("client failure");
    }
    void midiReceived(zulDevice*, int count, const zulMidiMessage*) override
    {
        midiMessages += count;
    }
    bool setSampleRate(unsigned int rate) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rateRequests.push_back(rate);
        return acceptSampleRate.load();
    }

    std::vector<ProcessCall> calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    std::vector<unsigned int> rateRequests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_rateRequests;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
        m_rateRequests.clear();
    }

    EventCounter processed;
    std::atomic<int> midiMessages{0};

private:
    mutable std::mutex m_mutex;
    std::vector<ProcessCall> m_calls;
    std::vector<unsigned int> m_rateRequests;
};

// A MIDI port as an enumerator lists it (opening only records the callback).
class ListedMidiIn : public zulMidiInDevice
{
public:
    explicit ListedMidiIn(std::string name) : m_name(std::move(name)) {}
    std::string name() const override { return m_name; }
    std::string internalName() const override { return m_name; }
    int type() const override { return MidiInput; }
    bool open(zulDeviceCallback* callback) override
    {
        if (m_callback || !callback)
            return false;
        m_callback = callback;
        return true;
    }
    bool close() override
    {
        const bool wasOpen = m_callback != nullptr;
        m_callback = nullptr;
        return wasOpen;
    }
    zulDeviceCallback* callback() const override { return m_callback; }

private:
    std::string m_name;
    zulDeviceCallback* m_callback = nullptr;
};

// A device of a fixed type that only has a name (a MIDI or audio output).
template <int DeviceType>
class ListedDevice : public zulDevice
{
public:
    explicit ListedDevice(std::string name) : m_name(std::move(name)) {}
    std::string name() const override { return m_name; }
    std::string internalName() const override { return m_name; }
    int type() const override { return DeviceType; }

private:
    std::string m_name;
};
using ListedMidiOut = ListedDevice<zulDevice::MidiOutput>;
using ListedAudioOut = ListedDevice<zulDevice::AudioOutput>;

// An enumerator over a fixed list, which can announce list changes as the MIDI enumerator does.
class ListEnumerator : public zulDeviceEnumerator
{
public:
    ListEnumerator(int type, std::list<zul::refptr<zulDevice>> devices)
        : m_type(type), m_devices(std::move(devices))
    {}
    std::list<zul::refptr<zulDevice>> devices() override { return m_devices; }
    zulDevice* getDefaultDevice(int) override { return nullptr; }
    zulDevice* deviceByName(const std::string& name) override
    {
        for (const auto& d : m_devices)
            if (d->name() == name)
                return d.get();
        return nullptr;
    }
    int type() const override { return m_type; }
    void shutdown() override { ++shutdowns; }
    void announce(zulDeviceListObserverEventType event) { notifyObservers(event); }

    int shutdowns = 0;

private:
    int m_type;
    std::list<zul::refptr<zulDevice>> m_devices;
};

// Base of the suites that need a real audio device: one JACK server with the dummy driver
// (48000 Hz, 256-frame periods, 4 playback and 2 capture channels) for the whole suite.
// The server keeps other test processes' JACK servers waiting while it runs (see JackServer).
class JackSuite : public ::testing::Test
{
public:
    static constexpr unsigned int kRate = 48000;
    static constexpr unsigned int kPeriod = 256;
    static constexpr int kPlaybackChannels = 4;
    static constexpr int kCaptureChannels = 2;

    static void SetUpTestSuite()
    {
        server() = new qbtest::JackServer;
        started() = server()->start(int(kRate), int(kPeriod), kPlaybackChannels, kCaptureChannels);
    }
    static void TearDownTestSuite()
    {
        delete server();
        server() = nullptr;
    }

protected:
    void SetUp() override { ASSERT_TRUE(started()) << "the JACK dummy server did not start"; }

private:
    static qbtest::JackServer*& server()
    {
        static qbtest::JackServer* instance = nullptr;
        return instance;
    }
    static bool& started()
    {
        static bool value = false;
        return value;
    }
};

} // namespace hosttest
