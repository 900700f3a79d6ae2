#include "TrackAnalysis.h"

#include "LoudnessMeter.h"
#include "RhythmAndKeyDetector.h"
#include "TempoEstimator.h"
#include "WaveformBuilder.h"

#include "didiro/deck/KeyNames.h"
#include "didiro/readers/MetaDataReader.h"
#include "didiro/readers/TrackFileMetaData.h"
#include "didiro/readers/zulFileFormats.h"
#include "didiro/trackdata/TrackDataChunk.h"
#include "network/files/zulFileFactory.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <vector>

TrackAnalysisSink::~TrackAnalysisSink() = default;

TrackAnalysis::TrackAnalysis(const AnalysisRequest& request, zulFileFactory& files)
    : m_request(request), m_files(files)
{}

TrackAnalysis::Outcome TrackAnalysis::fail(const QString& reason)
{
    m_error = reason;
    return Failed;
}

int TrackAnalysis::taggedKey() const
{
    TrackFileMetaData tags;
    if (!MetaDataReader::readMetaData(m_request.path, m_files, tags, MetaDataReader::NoPictures))
        return -1;
    return deckkeys::getKeyIndex(tags.key.trimmed());
}

TrackAnalysis::Outcome TrackAnalysis::run(TrackAnalysisSink& sink)
{
    const QString& path = m_request.path;
    if (path.startsWith(QLatin1String("net://")))
        return fail(QStringLiteral("tracks of other units are not analysed here: %1").arg(path));
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("no such file: %1").arg(path));
    if (!info.isFile())
        return fail(QStringLiteral("not a file: %1").arg(path));

    std::unique_ptr<zulAudioFormatReader> reader;
    try {
        reader = zulFileFormats::createReader(m_files, path);
    } catch (const std::exception& e) {
        return fail(QStringLiteral("cannot open %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
    if (!reader)
        return fail(QStringLiteral("cannot decode %1").arg(path));
    const int channels = reader->numChannels();
    m_sampleRate = reader->sampleRate();
    const int64_t announced = reader->lengthInFrames();
    if (channels < 1 || m_sampleRate < 8000 || m_sampleRate > 384000)
        return fail(QStringLiteral("%1: %2 channels at %3 Hz cannot be analysed")
                        .arg(path)
                        .arg(channels)
                        .arg(m_sampleRate));
    if (announced <= 0)
        return fail(QStringLiteral("%1 holds no audio").arg(path));

    const AnalysisOptions& options = m_request.options;
    int key = -1;
    bool detectKey = options.keyDetection != 0;
    if (detectKey && options.keepExistingKey) {
        key = taggedKey();
        detectKey = key < 0;
    }

    RhythmAndKeyDetector rhythm(m_sampleRate, detectKey);
    LoudnessMeter loudness(m_sampleRate, channels == 1 ? 1 : 2);
    WaveformBuilder waves(m_sampleRate, announced);

    std::vector<float> left(BlockFrames), right(BlockFrames), mono(BlockFrames);
    std::vector<float> interleaved(size_t(BlockFrames) * 2);
    float* planes[2] = {left.data(), right.data()};
    QElapsedTimer sinceReport;
    sinceReport.start();
    const auto report = [&](float fraction) {
        sink.highResolutionWave(waves.takeHighResolutionChunk());
        sink.overviewWave(waves.takeOverviewChunk());
        sink.progress(fraction);
        sinceReport.restart();
    };

    sink.progress(0.0f);
    m_decodedFrames = 0;
    for (;;) {
        if (sink.stopRequested())
            return Stopped;
        if (m_decodedFrames >= int64_t(UINT32_MAX) - BlockFrames)
            break;
        const uint32_t position = uint32_t(m_decodedFrames);
        const uint32_t got = channels == 1 ? reader->readStereo(planes, position, BlockFrames)
                                           : reader->readChannels(planes, position, BlockFrames, 2);
        if (got == 0)
            break;
        for (uint32_t i = 0; i < got; ++i)
            mono[i] = channels == 1 ? left[i] : 0.5f * (left[i] + right[i]);
        if (channels == 1) {
            loudness.process(mono.data(), got);
        } else {
            for (uint32_t i = 0; i < got; ++i) {
                interleaved[2 * i] = left[i];
                interleaved[2 * i + 1] = right[i];
            }
            loudness.process(interleaved.data(), got);
        }
        rhythm.process(mono.data(), got);
        waves.process(mono.data(), got);
        m_decodedFrames += got;
        if (sinceReport.elapsed() >= ReportIntervalMs)
            report(float(std::min(0.95, 0.95 * double(m_decodedFrames) / double(announced))));
    }
    if (m_decodedFrames == 0)
        return fail(QStringLiteral("nothing could be decoded from %1").arg(path));
    // A file that ends well before the length its header announces is cut short.
    const int64_t tolerance = std::max<int64_t>(m_sampleRate, announced / 100);
    if (m_decodedFrames + tolerance < announced)
        return fail(QStringLiteral("%1 is truncated: %2 of %3 frames")
                        .arg(path)
                        .arg(m_decodedFrames)
                        .arg(announced));
    if (sink.stopRequested())
        return Stopped;

    const TempoEstimate fitted = TempoEstimator::fitBeats(rhythm.trackBeats());
    OnsetCurve onsets;
    onsets.values = &rhythm.onsetStrength();
    onsets.bodyValues = &rhythm.bodyOnsetStrength();
    onsets.hopFrames = rhythm.hopFrames();
    onsets.offsetFrames = rhythm.onsetOffsetFrames();
    const TempoEstimate tempo = TempoEstimator::chooseOctave(
        fitted, onsets, m_sampleRate, options.minimumTempo, options.maximumTempo);
    if (const zul::refptr<BeatGrid> grid =
            TempoEstimator::makeGrid(tempo, m_sampleRate, double(announced))) {
        m_bpm = grid->averageBpm();
        sink.beatData(grid->toByteArray());
    }

    if (options.keyDetection == 0)
        key = -1;
    else if (detectKey)
        key = rhythm.keyIndex();
    m_key = key;
    m_loudness = loudness.integratedLoudness();
    m_level = LoudnessMeter::levelOfLoudness(m_loudness);

    TrackDataChunk facts;
    facts.sampleRate = m_sampleRate;
    facts.sampleCount = announced;
    facts.level = m_level;
    facts.key = m_key;
    sink.trackData(facts.toByteArray());

    waves.finish();
    report(1.0f);
    return Finished;
}
