// The MIDI clock settings node: device and port choices, start and restart requests, and the
// latency figures, as property changes and the values they leave.
#include "assignments/midi/MidiSync.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"

#include <QThread>

#include <gtest/gtest.h>

using zulAssignments::Midi::MidiSync;

namespace {

struct SyncFixture
{
    zul::refptr<TranslatorFactory> factory{new BrellixTranslatorFactory};
    zul::refptr<StateMap> map{new BrellixStateMap(factory.get())};
    zul::refptr<StateNode> parent;
    zul::refptr<MidiSync> sync;

    SyncFixture()
    {
        map->setIdleThread(QThread::currentThreadId());
        map->getProperty("/Didiro/Master/MasterTempoLock")
            ->setState(State::makeTwoState(false, false, "Off", "On", true));
        map->getProperty("/Host/AudioDeviceBufferSizes")
            ->setState(State::makeStringList(0, 0, {"512", "1024"}, false));
        map->getProperty("/Host/AudioDeviceSampleRates")
            ->setState(State::makeStringList(0, 0, {"44100", "48000"}, false));
        parent = zul::refptr<StateNode>(new StateNode(nullptr, "Assignments", map.get(), 0));
        sync = zul::refptr<MidiSync>(new MidiSync(parent.get(), map.get()));
        sync->setDevices({device("Mixer", {"Mixer Out 1", "Mixer Out 2"}), device("Pad", {"Pad Out"}),
                          device("Pedal", {})});
    }
    static zul::refptr<zulIdentifiedDevice> device(const char* name, QStringList ports)
    {
        zul::refptr<zulIdentifiedDevice> d(new zulIdentifiedDevice(name, name));
        for (const QString& port : ports)
            d->outPorts.push_back(zul::refptr<zulIdentifiedMidiOutPort>(
                new zulIdentifiedMidiOutPort(nullptr, port.toStdString())));
        return d;
    }
    Property* node(const char* name) { return map->getProperty(sync->getPath() + "/" + name); }
    QStringList entries(const char* name)
    {
        return node(name)->translatorAs<StringListTranslator>()->entries();
    }
    void select(Property* property, int index)
    {
        property->translatorAs<StringListTranslator>()->setIndex(index);
    }
    bool on(Property* property) { return property->translatorAs<TwoStateTranslator>()->state(); }
    void trigger(const char* name) { node(name)->translatorAs<TwoStateTranslator>()->setState(true); }
};

} // namespace

TEST(MidiClockSync, MasterOffersDevicesWithOutputsAndTheirPorts)
{
    SyncFixture fx;
    fx.select(fx.node("State"), 1);
    EXPECT_EQ(fx.entries("Devices"), (QStringList{"NONE", "Mixer", "Pad"}));
    const struct
    {
        int device;
        QStringList ports;
    } cases[] = {{1, {"NONE", "Mixer Out 1", "Mixer Out 2"}}, {2, {"Pad Out"}}, {0, {"NONE"}}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.device);
        fx.select(fx.node("Devices"), test.device);
        EXPECT_EQ(fx.entries("Ports"), test.ports);
    }
    fx.select(fx.node("Devices"), 1);
    fx.select(fx.node("Ports"), 2);
    EXPECT_EQ(fx.sync->selectedPort(), "Mixer Out 2");
    fx.select(fx.node("State"), 0);
    EXPECT_EQ(fx.entries("Devices"), QStringList{"NONE"});
    EXPECT_EQ(fx.sync->selectedPort(), "");
}

TEST(MidiClockSync, StartArmsTheClockAndATempoLockChangeStopsIt)
{
    SyncFixture fx;
    Property* lock = fx.map->getProperty("/Didiro/Master/MasterTempoLock");
    fx.trigger("Start");
    EXPECT_TRUE(fx.on(lock));
    EXPECT_TRUE(fx.on(fx.node("WaitingForDownBeat")));
    EXPECT_TRUE(fx.on(fx.node("Active")));
    EXPECT_FALSE(fx.on(fx.node("Start")));
    fx.trigger("Start");
    EXPECT_FALSE(fx.on(fx.node("Active")));
    EXPECT_FALSE(fx.sync->waitingForDownBeat());

    fx.trigger("Restart");
    EXPECT_TRUE(fx.on(fx.node("Active")));
    EXPECT_FALSE(fx.on(fx.node("Restart")));
    lock->translatorAs<TwoStateTranslator>()->setState(false);
    EXPECT_FALSE(fx.on(fx.node("Active")));
    EXPECT_FALSE(fx.on(fx.node("WaitingForDownBeat")));
}

TEST(MidiClockSync, LatencyFiguresFollowTheAudioSettings)
{
    SyncFixture fx;
    EXPECT_DOUBLE_EQ(fx.sync->bufferDuration(), 512.0 / 44100.0);
    fx.select(fx.map->getProperty("/Host/AudioDeviceSampleRates"), 1);
    EXPECT_DOUBLE_EQ(fx.sync->sampleRate(), 48000.0);
    EXPECT_DOUBLE_EQ(fx.sync->bufferDuration(), 512.0 / 48000.0);
    fx.select(fx.map->getProperty("/Host/AudioDeviceBufferSizes"), 1);
    EXPECT_DOUBLE_EQ(fx.sync->bufferDuration(), 1024.0 / 48000.0);
    EXPECT_TRUE(fx.sync->bufferCompensation());
    fx.select(fx.node("BufferLatencyCompensationEnabled"), 1);
    EXPECT_FALSE(fx.sync->bufferCompensation());
}
