#include "library/trackdata/TrackRenderingJob.h"

#include "didiro/readers/zulAudioFormatReader.h"
#include "didiro/readers/zulFileFormats.h"
#include "network/files/zulFileFactory.h"
#include "tables/LoggingCategories.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <vector>

TrackRenderingJob::TrackRenderingJob(std::shared_ptr<zulFileFactory> fileFactory,
                                     std::shared_ptr<zulAudioFormatReader> source,
                                     QString destinationPath, double start, double end)
    : m_destinationPath(std::move(destinationPath)), m_source(std::move(source)), m_start(start),
      m_end(end)
{
    const zulFileFormats::WriterFactory factory = zulFileFormats::writerFactoryFor("wav");
    if (!factory) {
        qCWarning(lcFileformats) << "Failed to find a suitable writer for"
                                 << ".wav";
        return;
    }
    if (m_destinationPath.isEmpty())
        return;
    if (!fileFactory)
        fileFactory = std::make_shared<zulFileFactory>();
    m_writer = factory(fileFactory->createFile(m_destinationPath.toUtf8().constData()));
}

TrackRenderingJob::~TrackRenderingJob() = default;

void TrackRenderingJob::fail(const char* message)
{
    qCWarning(lcFileformats) << message;
    emit renderingError();
    emit finished();
}

bool TrackRenderingJob::destinationIsSource() const
{
    if (!m_source || !m_source->sourceFile())
        return false;
    const QFileInfo read(QString::fromUtf8(m_source->sourceFile()->path()));
    const QFileInfo written(m_destinationPath);
    if (read.exists() && written.exists())
        return read.canonicalFilePath() == written.canonicalFilePath();
    return read.absoluteFilePath() == written.absoluteFilePath();
}

void TrackRenderingJob::render()
{
    if (!m_source || !m_writer || m_destinationPath.isEmpty() || destinationIsSource()) {
        fail("TrackRenderingJob::render() Invalid rendering job!");
        return;
    }
    // The frame count as an unsigned 32-bit number: a range that is empty, reversed, not a
    // number or too long for it is refused instead of wrapping.
    const double span = m_end - m_start;
    if (!(span >= 1.0) || !(span < 4294967296.0) || !std::isfinite(m_start)) {
        fail("TrackRenderingJob::render() Will not render loop of 0 samples!");
        return;
    }
    const uint32_t frames = uint32_t(span);

    emit renderingStarted();
    const int32_t channels = m_source->numChannels();
    const int32_t rate = m_source->sampleRate();
    m_writer->bitsPerSample = 24;
    m_writer->sampleRate = rate > 0 ? uint32_t(rate) : 0u;
    m_writer->numChannels = channels;
    m_writer->lengthInFrames = frames;
    if (channels < 1 || rate <= 0 || !m_writer->open()) {
        m_writer->discard();
        fail("TrackRenderingJob::render() Couldn't initialize writer for destination file!");
        return;
    }

    const size_t c = size_t(channels);
    std::vector<float> chunk(size_t(kChunkFrames) * c, 0.0f);
    const int64_t first = int64_t(std::trunc(m_start));
    const int64_t length = std::max<int64_t>(m_source->lengthInFrames(), 0);
    uint32_t remaining = frames;
    bool written = true;
    while (remaining >= 1) {
        const uint32_t g = std::min(kChunkFrames, remaining);
        const int64_t p = first + int64_t(frames - remaining);
        std::fill(chunk.begin(), chunk.begin() + ptrdiff_t(size_t(g) * c), 0.0f);
        // Frames before the track's start are silence; reading starts at frame 0.
        const uint32_t leading = p < 0 ? uint32_t(std::min<int64_t>(g, -p)) : 0u;
        const int64_t readFrom = std::max<int64_t>(p, 0);
        // As much as the reader can deliver from there, within this chunk and the reader's
        // 32-bit sample positions; what it does not return stays silence.
        const int64_t available = std::clamp<int64_t>(length - readFrom, 0, g - leading);
        const int64_t firstSample = readFrom * int64_t(channels);
        if (available > 0 && firstSample <= int64_t(UINT32_MAX)) {
            const uint32_t samples = uint32_t(std::min<int64_t>(available * int64_t(channels),
                                                                int64_t(UINT32_MAX) - firstSample));
            m_source->read(chunk.data() + size_t(leading) * c, uint32_t(firstSample), samples);
        }
        if (!m_writer->write(chunk.data(), uint64_t(g) * c)) {
            written = false;
            break;
        }
        remaining -= g;
        emit renderingProgress(double(frames - remaining) / double(frames));
    }
    if (!written || !m_writer->close()) {
        m_writer->discard();
        fail("TrackRenderingJob::render() Couldn't write the destination file!");
        return;
    }
    emit renderingFinished();
    emit finished();
}
