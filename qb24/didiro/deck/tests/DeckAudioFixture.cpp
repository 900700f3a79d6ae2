#include "didiro/deck/tests/DeckAudioFixture.h"

#include "didiro/events/PositionModifierStack.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/tree/BrellixStateMap.h"

#include <QProcess>
#include <QThread>

#include <cmath>
#include <random>

namespace deckaudio {

qbtest::WavData makeNoise(double seconds, int sampleRate, unsigned seed)
{
    qbtest::WavData data;
    data.sampleRate = sampleRate;
    data.channels = 2;
    data.bitsPerSample = 16;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(-16384, 16383);
    const int64_t frames = int64_t(seconds * sampleRate);
    data.samples.resize(size_t(frames) * 2);
    for (float& sample : data.samples)
        sample = float(value(random)) / 32768.0f; // exact in 16 bits
    return data;
}

bool encode(const QString& from, const QString& to)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"),
                  QStringLiteral("error"), QStringLiteral("-i"), from, to});
    if (!ffmpeg.waitForFinished(120000))
        return false;
    return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QThread::yieldCurrentThread();
    }
    return true;
}

std::vector<double> undoDcFilter(const std::vector<float>& output, float pole, float gain)
{
    // y = s + g x; s' = -g x - pole y. So x = (y - s) / g.
    std::vector<double> input(output.size());
    double s = 0.0;
    for (size_t k = 0; k < output.size(); ++k) {
        const double y = output[k];
        const double x = (y - s) / double(gain);
        s = -double(gain) * x - double(pole) * y;
        input[k] = x;
    }
    return input;
}

double zeroCrossingFrequency(const std::vector<float>& signal, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < signal.size(); ++i) {
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f) {
            const double t =
                double(i - 1) + double(signal[i - 1]) / double(signal[i - 1] - signal[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) / ((last - first) / sampleRate);
}

DeckAudioFixture::DeckAudioFixture(double outputRate, bool disableTimeStretching)
    : translators(new BrellixTranslatorFactory), map(new BrellixStateMap(translators.get())),
      factory(zul::make_ref<DeckAudioTrackDataFactory>()), rate(outputRate)
{
    deck = zul::make_ref<TrackDeck>(0, nullptr, map.get(), nullptr, 2u);
    streamInfo.setSampleRate(float(outputRate));
    streamInfo.setBlockSize(256);
    deck->setStreamInfo(&streamInfo);

    worker = std::make_unique<TrackDeckControlLoadWorker>(factory);
    worker->setTimeStretchingDisabledQuery(
        [disableTimeStretching] { return disableTimeStretching; });
    QObject::connect(
        worker.get(), &TrackDeckControlLoadWorker::finishedReaderCreation, worker.get(),
        [this](zul::refptr<ReaderPreparationInfo> info) { readerResults.put(std::move(info)); },
        Qt::DirectConnection);
    QObject::connect(
        worker.get(), &TrackDeckControlLoadWorker::finishedLoadTrackToTrackDeck, worker.get(),
        [this](zul::refptr<TrackDeckLoadInfo> info) { loadResults.put(std::move(info)); },
        Qt::DirectConnection);
    worker->start();
}

DeckAudioFixture::~DeckAudioFixture()
{
    worker.reset();
    // Completes (and frees) what the last blocks dispatched.
    deck->idle();
    deck.reset();
}

QString DeckAudioFixture::writeWav(const QString& name, const qbtest::WavData& data) const
{
    const QString file = path(name);
    return qbtest::WavFile::write(file, data) ? file : QString();
}

zul::refptr<ReaderPreparationInfo> DeckAudioFixture::prepare(const QString& file)
{
    worker->setCancelled(false);
    emit worker->notifyReaderCreation(zul::make_ref<ReaderPreparationInfo>(file));
    return readerResults.take();
}

zul::refptr<TrackDeckLoadInfo>
DeckAudioFixture::loadPrepared(const zul::refptr<ITrackData>& trackData)
{
    worker->setCancelled(false);
    emit worker->notifyLoadTrackToTrackDeck(zul::make_ref<TrackDeckLoadInfo>(deck, trackData));
    return loadResults.take();
}

bool DeckAudioFixture::load(const QString& file)
{
    const zul::refptr<ReaderPreparationInfo> prepared = prepare(file);
    if (!prepared || prepared->status != TrackDeckControlLoadWorker::Succeeded)
        return false;
    const zul::refptr<TrackDeckLoadInfo> loaded = loadPrepared(prepared->trackData);
    if (!loaded || loaded->status != TrackDeckControlLoadWorker::Succeeded)
        return false;
    render(0);
    deck->idle();
    return deck->isTrackLoaded();
}

bool DeckAudioFixture::waitDecoded(int64_t first, int64_t last)
{
    TrackDeck::Source& source = deck->source();
    for (int64_t frame = first; frame <= last; frame += 4410) {
        if (!waitUntil([&] { return source.isAvailable(frame); }))
            return false;
    }
    return waitUntil([&] { return source.isAvailable(last); });
}

size_t DeckAudioFixture::render(int frames, int blockSize)
{
    const size_t start = left.size();
    std::vector<float> l(static_cast<size_t>(std::max(blockSize, 1)));
    std::vector<float> r(l.size());
    int done = 0;
    do {
        const int n = std::min(blockSize, frames - done);
        float* channels[2] = {l.data(), r.data()};
        deck->process(nullptr, 2, channels, n);
        left.insert(left.end(), l.begin(), l.begin() + n);
        right.insert(right.end(), r.begin(), r.begin() + n);
        done += n;
    } while (done < frames);
    return start;
}

std::vector<float> DeckAudioFixture::tail(size_t from, int channel) const
{
    const std::vector<float>& samples = channel == 0 ? left : right;
    return std::vector<float>(samples.begin() + long(from), samples.end());
}

double DeckAudioFixture::frame() const
{
    const PositionModifierStack& stack = deck->stack();
    return stack.beatGrid()->getSamplePositionForBeatPosition(stack.position());
}

} // namespace deckaudio
