// ChannelRecorder: the recording stage of the main mixer chain. On the audio thread it copies each
// block it is given into a preallocated lock-free ring (or drops the block and marks an overflow
// when the ring is full); its own writer thread drains the ring into a 24-bit stereo WAV file and
// continues the recording in ".partN" files before a file would outgrow the WAV size limit.
// open/startRecording/start/pause/stop run on the idle thread (or the recording view's worker)
// under the recorder's lock; the audio thread never takes that lock, never allocates and never
// touches the file system. recordSplit and error are emitted on the writer thread.
#pragma once

#include "didiro/Wav24Writer.h"
#include "didiro/mixer/Dsp.h"
#include "statemap/base/Thread.h"

#include <QFile>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class RecorderRing;

class ChannelRecorder : public QObject, public zul::Dsp, private zul::Thread
{
    Q_OBJECT

public:
    // One enumeration for both views of the state: a file that is open but not captured is a
    // recording that is paused (its writer thread stopped, its file kept).
    enum RecorderState : int {
        Closed = 0,
        Stopped = Closed,
        Open = 1,
        Paused = Open,
        Recording = 2,
    };
    // Error numbers of the error signal.
    enum ErrorNumber : int { DriveTooSlow = 0, WriteFailed = 1 };
    // No file grows beyond this many bytes (4 GiB - 4098).
    static constexpr uint64_t kMaximumFileSize = 0xFFFFEFFEull;
    // Bytes of the block header in the ring.
    static constexpr uint32_t kBlockHeaderSize = 12;
    static constexpr uint32_t kBlockMagic = 0xFFDDFFAAu;

    ChannelRecorder();
    ~ChannelRecorder() override;

    // ---- zul::Dsp (audio thread) ----------------------------------------------------------------
    // Queues the inputs (planar float) into the ring while recording; passes them on to the output.
    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int* blockContext, int startFrame) override;
    void idle() override {}
    void syncChanged(int, double) override {}

    // ---- Control (idle thread) ------------------------------------------------------------------
    // Opens the file (truncating) and writes the WAV header. False when a file is already open or
    // the path cannot be opened ("Couldn't open outputfile !").
    bool open(const QString& path);
    // Makes the ring (capacity bytes) and the block buffer, clears frame count and overflow and
    // sets the state to Open. Only while no writer thread runs.
    void prepareCapture(uint32_t ringCapacity);
    // Under the lock and only when closed: open, prepareCapture(sample rate x 32) and start.
    bool startRecording(const QString& path);
    // Open -> Recording: starts the writer thread.
    void start();
    // Recording -> Paused: stops the writer thread after it has drained the ring; the file
    // stays open.
    void pause();
    // Paused -> Recording: starts the writer thread again (start() under its other name).
    void resume() { start(); }
    // Pauses, then patches the WAV sizes, closes the file and sets the state to Closed.
    void stop();

    int state() const { return m_state.load(); }
    QRecursiveMutex& lock() { return m_lock; }
    // Absolute path of the recording's first file.
    QString path() const;
    uint64_t recordedFrames() const { return m_recordedFrames.load(); }
    void resetRecordedFrames() { m_recordedFrames.store(0); }
    bool overflow() const { return m_overflow.load(); }
    // The sample rate the recording is made at (the stream's, truncated).
    uint32_t recordingSampleRate() const;
    // File names (no folder) of the part files opened since the recording's first file, in order.
    QStringList partFileNames() const;
    // Size limit of one file; lowered by tests to see the split.
    void setMaximumFileSize(uint64_t bytes) { m_maximumFileSize.store(bytes); }
    uint64_t maximumFileSize() const { return m_maximumFileSize.load(); }

signals:
    // A new part file (its file name, without folder) has taken over the recording.
    void recordSplit(QString nextFileName);
    // DriveTooSlow: a block did not fit in the ring; WriteFailed: writing or a new part failed.
    void error(int error);

private:
    void run() override;
    // Writes everything queued; false when the file could not be written and no part took over.
    bool drain();
    // Encodes the block in m_block (header + samples); false when it does not fit or fails.
    bool writePendingBlock();
    // Closes the current file and continues in the next free part file with the pending block.
    bool split();
    // Patches the sizes, drops the writer and closes the file.
    void closeFile();
    bool openLocked(const QString& path, uint32_t sampleRate);

    mutable QRecursiveMutex m_lock;
    std::atomic<int> m_state{Closed};
    std::atomic<int> m_audioBusy{0};
    std::atomic<bool> m_overflow{false};
    std::atomic<uint64_t> m_recordedFrames{0};
    std::atomic<uint64_t> m_maximumFileSize{kMaximumFileSize};
    QString m_path;
    QFile m_file;
    Wav24Writer::FileOutput m_output{&m_file};
    std::unique_ptr<Wav24Writer> m_writer;
    std::unique_ptr<RecorderRing> m_ring;
    std::vector<uint8_t> m_block;
    uint32_t m_sampleRateOfFile = 0;
    mutable std::mutex m_partsMutex;
    QStringList m_parts;
};
