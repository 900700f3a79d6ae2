#include "library/trackdata/TrackRenderingJob.h"

#include "tables/LoggingCategories.h"

TrackRenderingJob::TrackRenderingJob(std::shared_ptr<zulFileFactory> fileFactory,
                                     std::shared_ptr<zulAudioFormatReader> source,
                                     QString destinationPath, int64_t startFrame, int64_t endFrame)
    : m_fileFactory(std::move(fileFactory)), m_source(std::move(source)),
      m_destinationPath(std::move(destinationPath)), m_startFrame(startFrame), m_endFrame(endFrame)
{
    // No audio-file writer is registered in this program yet.
    qCWarning(lcFileformats) << "Failed to find a suitable writer for"
                             << ".wav";
}

TrackRenderingJob::~TrackRenderingJob() = default;

void TrackRenderingJob::render()
{
    if (!m_source || !m_hasWriter || m_destinationPath.isEmpty()) {
        qCWarning(lcFileformats) << "TrackRenderingJob::render() Invalid rendering job!";
        emit renderingError();
        emit finished();
        return;
    }
    if (m_endFrame <= m_startFrame) {
        qCWarning(lcFileformats)
            << "TrackRenderingJob::render() Will not render loop of 0 samples!";
        emit renderingError();
        emit finished();
        return;
    }
    emit renderingError();
    emit finished();
}
