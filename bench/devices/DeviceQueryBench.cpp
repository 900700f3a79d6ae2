// Two device-layer costs against their plain baselines:
// - deviceForPath over three partitions that the UDisks stand-in serves on a private bus (the
//   path names the last one, so every partition's mount paths are read) against the same number
//   of plain QDBusInterface property reads; it should stay within 1.2x.
// - a three-byte midiOutDevice::send to a controller of the in-process sequencer against a bare
//   encode of the same bytes plus MemorySequencer::deliver; it should stay within 1.3x.
#include "devices/MemorySequencer.h"
#include "devices/midiOutDevice.h"
#include "devices/zulDeviceHotPlugger.h"
#include "devices/zulDeviceHotPluggerPrivate.h"
#include "devices/zulMidiMessage.h"
#include "platform/PlatformPaths.h"
#include "statemap/base/refptr.h"
#include "testsupport/TempDir.h"
#include "testsupport/UDisksStandIn.h"

#include <QCoreApplication>
#include <QDBusInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QThreadPool>

#include <alsa/asoundlib.h>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

const char* const kQueryLabels[] = {"ALPHA", "BRAVO", "CHARLIE"};

// Three mounted partitions on the stand-in and a hot plugger that has registered them.
struct ThreePartitions
{
    ThreePartitions()
    {
        platform::PlatformPaths::setRoot(root.path());
        media = platform::PlatformPaths::map(QStringLiteral("/media"));
        QDir().mkpath(media);
        standIn = std::make_unique<qbtest::UDisksStandIn>(media);
        if (!standIn->start())
            return;
        standIn->addDevice(QJsonObject{{"name", "sdb"}, {"DeviceIsPartition", false}});
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("sd%1").arg(QChar('b' + i)) + QStringLiteral("1");
            const QString files = root.filePath(QStringLiteral("store/") + name);
            QDir().mkpath(files);
            standIn->addDevice(QJsonObject{{"name", name},
                                           {"DeviceIsPartition", true},
                                           {"PartitionSlave", "sdb"},
                                           {"IdType", "vfat"},
                                           {"IdLabel", kQueryLabels[i]},
                                           {"files", files}});
            interfaces.push_back(std::make_unique<QDBusInterface>(
                QStringLiteral("org.freedesktop.UDisks"), qbtest::UDisksStandIn::devicePath(name),
                QStringLiteral("org.freedesktop.UDisks.Device"), standIn->connection()));
        }
        plugger = zul::make_ref<zulDeviceHotPlugger>();
        plugger->privatePart()->setBusConnection(standIn->connection());
        if (!plugger->privatePart()->startUDisks())
            return;
        plugger->privatePart()->addPresentDevices();
        QElapsedTimer timer;
        timer.start();
        while (plugger->mountedDrivePaths().size() < 3 && timer.elapsed() < 20000) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ready = plugger->mountedDrivePaths().size() == 3;
    }
    ~ThreePartitions()
    {
        plugger.reset();
        interfaces.clear();
        standIn.reset();
        platform::PlatformPaths::setRoot(QString());
    }

    qbtest::TempDir root;
    QString media;
    std::unique_ptr<qbtest::UDisksStandIn> standIn;
    std::vector<std::unique_ptr<QDBusInterface>> interfaces;
    zul::refptr<zulDeviceHotPlugger> plugger;
    bool ready = false;
};

void BM_DeviceForPath(benchmark::State& state)
{
    ThreePartitions partitions;
    if (!partitions.ready) {
        state.SkipWithError("the stand-in's partitions were not registered");
        return;
    }
    const QString path = partitions.media + QStringLiteral("/CHARLIE/Tracks/a.wav");
    for (auto _ : state) {
        UDisksDevicePointer device = partitions.plugger->deviceForPath(path);
        benchmark::DoNotOptimize(device);
    }
}
BENCHMARK(BM_DeviceForPath)->Unit(benchmark::kMicrosecond);

void BM_DeviceForPath_baseline(benchmark::State& state)
{
    ThreePartitions partitions;
    if (!partitions.ready) {
        state.SkipWithError("the stand-in's partitions were not registered");
        return;
    }
    for (auto _ : state) {
        for (const auto& device : partitions.interfaces) {
            QVariant paths = device->property("DeviceMountPaths");
            benchmark::DoNotOptimize(paths);
        }
    }
}
BENCHMARK(BM_DeviceForPath_baseline)->Unit(benchmark::kMicrosecond);

// A controller port of the in-process sequencer and an output device connected to it. The
// controller records what reaches it; the record is emptied every kSendBatch messages (outside
// the timing) so that both runs reuse the same memory.
struct OutputToController
{
    OutputToController()
    {
        const unsigned int caps = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ |
                                  SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
        controller = sequencer->addClient("Controller");
        port = sequencer->addPort(controller, "Controller MIDI 1", caps,
                                  SND_SEQ_PORT_TYPE_MIDI_GENERIC);
        device = zul::refptr<midiOutDevice>(
            new midiOutDevice("Midi::Out::Controller MIDI 1", controller, port, sequencer));
    }

    std::shared_ptr<MemorySequencer> sequencer = std::make_shared<MemorySequencer>();
    int controller = -1;
    int port = -1;
    zul::refptr<midiOutDevice> device;
    int sent = 0;

    void countSent(benchmark::State& state)
    {
        if (++sent % kSendBatch != 0)
            return;
        state.PauseTiming();
        sequencer->clearReceived(controller, port);
        state.ResumeTiming();
    }
    static constexpr int kSendBatch = 4096;
};

void BM_MidiOutSend(benchmark::State& state)
{
    OutputToController output;
    const zulMidiMessage message(0x90, 0x3C, 0x7F);
    for (auto _ : state) {
        output.device->send(message);
        output.countSent(state);
    }
}
BENCHMARK(BM_MidiOutSend);

void BM_MidiOutSend_baseline(benchmark::State& state)
{
    OutputToController output;
    const unsigned char bytes[] = {0x90, 0x3C, 0x7F};
    snd_midi_event_t* encoder = nullptr;
    snd_midi_event_new(256, &encoder);
    for (auto _ : state) {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        snd_midi_event_reset_encode(encoder);
        snd_midi_event_encode(encoder, bytes, sizeof bytes, &event);
        snd_seq_ev_set_source(&event, output.device->ownPort());
        event.source.client = output.device->ownClient();
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        benchmark::DoNotOptimize(output.sequencer->deliver(event));
        output.countSent(state);
    }
    snd_midi_event_free(encoder);
}
BENCHMARK(BM_MidiOutSend_baseline);

} // namespace
