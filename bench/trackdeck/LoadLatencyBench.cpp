// Time from setting a deck's "TrackName" to "SongLoaded", and to the first non-silent frame out
// of the deck after "PlayPause", for a 6-minute MP3 (encoded once by the ffmpeg program into a
// temporary folder). The whole path is real: the track deck control on a real property tree, its
// load worker thread, the track data, the FFmpeg reader, the streaming buffer with its two
// threads, the transport and the deck's process routine, run block by block as the audio thread
// would. The reported time is to the first audible frame; "loaded_ms" is to "SongLoaded".
#include "didiro/BrellixTimer.h"
#include "didiro/deck/DeckProperties.h"
#include "didiro/deck/TrackDeck.h"
#include "didiro/deck/TrackDeckControl.h"
#include "didiro/deckparts/SpeedSliderControl.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/CueData.h"
#include "didiro/trackdata/ITrackData.h"
#include "didiro/trackdata/ITrackDataFactory.h"
#include "didiro/trackdata/LoopData.h"
#include "didiro/trackdata/tests/FileTrackDataFactory.h"
#include "didiro/trackdata/WaveformData.h"
#include "didiro/yqStreamInfo.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/RefcountedStateNode.h"

#include "testsupport/TempDir.h"
#include "testsupport/WavFile.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

constexpr int kLoadRate = 44100;
constexpr int kLoadSeconds = 360;
constexpr int kLoadBlock = 256;

// The 6-minute MP3, encoded once.
struct BenchFile
{
    BenchFile()
    {
        qbtest::WavData data;
        data.sampleRate = kLoadRate;
        data.channels = 2;
        data.bitsPerSample = 16;
        const int64_t frames = int64_t(kLoadRate) * kLoadSeconds;
        data.samples.resize(size_t(frames) * 2);
        for (int64_t i = 0; i < frames; ++i) {
            const double t = double(i) / kLoadRate;
            data.samples[size_t(2 * i)] = float(0.4 * std::sin(2 * M_PI * 220.0 * t));
            data.samples[size_t(2 * i + 1)] = float(0.4 * std::sin(2 * M_PI * 330.0 * t));
        }
        const QString wav = dir.filePath(QStringLiteral("source.wav"));
        mp3 = dir.filePath(QStringLiteral("six-minutes.mp3"));
        if (!qbtest::WavFile::write(wav, data))
            return;
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"),
                      QStringLiteral("error"), QStringLiteral("-i"), wav, mp3});
        ok = ffmpeg.waitForFinished(300000) && ffmpeg.exitCode() == 0;
    }
    qbtest::TempDir dir;
    QString mp3;
    bool ok = false;
};

struct BenchDeck
{
    BenchDeck()
        : translators(new BrellixTranslatorFactory), map(new BrellixStateMap(translators.get()))
    {
        map->getProperty("/Configuration/NumberOfDecks")->setState(State::makeString("2"));
        map->getProperty("/Client/SupportedFileTypes")
            ->setState(State::makeStringList(QStringList{QStringLiteral(".mp3")}));
        timer = zul::make_ref<BrellixTimer>(map.get(), 2u);
        timer->setTaskStacksEnabled(true);
        didiro = zul::make_ref<RefcountedStateNode>(nullptr, "Didiro", map.get());
        node = zul::make_ref<RefcountedStateNode>(didiro.get(), "Deck1", map.get());
        slider = zul::make_ref<SpeedSliderControl>(node.get(), map.get(), 0);
        control = zul::make_ref<TrackDeckControl>(
            zul::make_ref<FileTrackDataFactory>(), node.get(), 0, map.get(), timer.get(), slider,
            zul::refptr<MixerChannelControl>(), zul::refptr<AutoPlayControlInterface>(),
            zul::refptr<DeckDeviceHost>());
        slider->setTrackDeckControl(control);
        info.setSampleRate(float(kLoadRate));
        info.setBlockSize(kLoadBlock);
        control->getTrackDeck()->setStreamInfo(&info);
    }
    ~BenchDeck()
    {
        control->getTrackDeck()->idle();
        control->detachFromParent(false);
        control = nullptr;
        QCoreApplication::processEvents();
    }
    zul::refptr<Property> prop(const char* name) const
    {
        return zul::refptr<Property>(map->getProperty(std::string("/Didiro/Deck1/Track/") + name));
    }
    // One round of the program's loops, with one audio block; true when the block was audible.
    bool round()
    {
        QCoreApplication::processEvents();
        timer->deliverTicks();
        float* channels[2] = {left, right};
        TrackDeck& deck = *control->getTrackDeck();
        deck.process(nullptr, 2, channels, kLoadBlock);
        deck.idle();
        for (float s : left)
            if (std::fabs(s) > 1e-3f)
                return true;
        // Leave the core to the worker and the streaming threads.
        QThread::yieldCurrentThread();
        return false;
    }

    zul::refptr<TranslatorFactory> translators;
    zul::refptr<StateMap> map;
    zul::refptr<BrellixTimer> timer;
    zul::refptr<RefcountedStateNode> didiro, node;
    zul::refptr<SpeedSliderControl> slider;
    zul::refptr<TrackDeckControl> control;
    yqStreamInfo info;
    float left[kLoadBlock] = {};
    float right[kLoadBlock] = {};
};

void BM_TrackDeckLoadLatency(benchmark::State& state)
{
    static BenchFile file;
    if (!file.ok) {
        state.SkipWithError("ffmpeg could not encode the benchmark file");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double loadedTotal = 0.0;
    for (auto _ : state) {
        BenchDeck deck;
        const Clock::time_point start = Clock::now();
        deckprops::setText(deck.prop("TrackName"), file.mp3);
        while (!deckprops::isOn(deck.prop("SongLoaded"))) {
            if (deckprops::isOn(deck.prop("SongLoadingFailed"))) {
                state.SkipWithError("the load failed");
                return;
            }
            deck.round();
        }
        const Clock::time_point loaded = Clock::now();
        // The last post-load step hands the track to the transport right after "SongLoaded".
        while (!deck.control->playCueControl()->trackData())
            deck.round();
        deckprops::setOn(deck.prop("PlayPause"), true);
        deckprops::setOn(deck.prop("PlayPause"), false);
        while (!deck.round()) {
            if (std::chrono::duration<double>(Clock::now() - start).count() > 30.0) {
                state.SkipWithError("no audible frame within 30 s");
                return;
            }
        }
        const Clock::time_point audible = Clock::now();
        loadedTotal += std::chrono::duration<double, std::milli>(loaded - start).count();
        state.SetIterationTime(std::chrono::duration<double>(audible - start).count());
    }
    state.counters["loaded_ms"] = loadedTotal / double(state.iterations());
}

} // namespace

BENCHMARK(BM_TrackDeckLoadLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
