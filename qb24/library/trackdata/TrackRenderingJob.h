// TrackRenderingJob: renders a range of frames of an audio reader into an audio file on its own
// "Render Track" thread, reporting start, progress, end and errors through signals. Only the part
// that the track data needs is here: the program has no audio-file writer yet (none is
// registered for ".wav"), so construction logs that and render() reports an invalid job; the
// rendering itself comes later with the writers. Lives on the thread it is moved to.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class zulAudioFormatReader;
class zulFileFactory;

class TrackRenderingJob : public QObject
{
    Q_OBJECT

public:
    TrackRenderingJob(std::shared_ptr<zulFileFactory> fileFactory,
                      std::shared_ptr<zulAudioFormatReader> source, QString destinationPath,
                      int64_t startFrame, int64_t endFrame);
    ~TrackRenderingJob() override;

    bool hasWriter() const { return m_hasWriter; }

public slots:
    void render();

signals:
    void renderingStarted();
    void renderingProgress(double progress);
    void renderingFinished();
    void renderingError();
    void finished();

private:
    std::shared_ptr<zulFileFactory> m_fileFactory;
    std::shared_ptr<zulAudioFormatReader> m_source;
    QString m_destinationPath;
    int64_t m_startFrame;
    int64_t m_endFrame;
    bool m_hasWriter = false;
};
