// TrackRenderingJob: renders a range of frames of a track's audio reader into a 24-bit WAV file,
// in chunks of 44100 frames with one buffer for the whole job, reporting start, progress, end and
// errors through signals. The writer is the format table's writer under "wav", whatever the
// destination's suffix, created on the destination through the file factory (a local one when
// none is given). A job refuses a range whose end is not after its start or that spans 2^32
// frames or more, and a destination that is the track's own file; a write or close that fails
// ends with renderingError() and the partial file removed.
//
// Threads: created on the creator's thread, moved to a "Render Track" thread whose started()
// runs render(); the signals come from that thread (queued to the creator). The reader must
// serve reads from that thread.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class zulAudioFormatReader;
class zulAudioFormatWriter;
class zulFileFactory;

class TrackRenderingJob : public QObject
{
    Q_OBJECT

public:
    // Frames rendered per chunk.
    static constexpr uint32_t kChunkFrames = 44100;

    // Stores the values and asks the format table for the "wav" writer ("Failed to find a
    // suitable writer for" ".wav" when there is none).
    TrackRenderingJob(std::shared_ptr<zulFileFactory> fileFactory,
                      std::shared_ptr<zulAudioFormatReader> source, QString destinationPath,
                      double start, double end);
    ~TrackRenderingJob() override;

    bool hasWriter() const { return static_cast<bool>(m_writer); }

public slots:
    void render();

signals:
    void renderingStarted();
    void renderingProgress(double progress);
    void renderingFinished();
    void renderingError();
    void finished();

private:
    // Logs the warning, emits renderingError() then finished().
    void fail(const char* message);
    // Whether the destination names the file the reader decodes.
    bool destinationIsSource() const;

    QString m_destinationPath;
    std::unique_ptr<zulAudioFormatWriter> m_writer;
    std::shared_ptr<zulAudioFormatReader> m_source;
    double m_start;
    double m_end;
};
