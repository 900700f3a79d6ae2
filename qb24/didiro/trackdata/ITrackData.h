// ITrackData: everything the player knows about one audio file while a deck, a view or QML holds
// it: library metadata, analysis results (beat grid, waveforms, key, level), cue and loop lists,
// the state of analysis and of rendering into the file, and readers of its audio. Shared as
// zul::refptr<ITrackData>; the library-backed implementation lives on the main thread, signals
// are emitted on the thread that changes the data. The readers may be asked for on any thread.
#pragma once

#include "didiro/trackdata/AnalysisOptions.h"
#include "statemap/base/refptr.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

class BeatGrid;
class CueData;
class LoopData;
struct TriBandRms;
struct WaveformBlockRms;
template <class Block>
class WaveformData;
class zulAudioFormatReader;
class zulFileFactory;

class ITrackData : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    // path: the audio file; fileFactory opens it for the reader and may be empty (then the track
    // data has no reader).
    explicit ITrackData(const QString& path = QString(),
                        std::shared_ptr<zulFileFactory> fileFactory = {});
    ~ITrackData() override;

    // The prototype reader of the file, created on first use and kept; empty without file factory
    // or when no reader opens the file (the next call tries again). It serves queries (sample
    // rate, length, source offsets); readers for reading come from createAudioReader.
    std::shared_ptr<zulAudioFormatReader> audioReader() const;
    // A new reader of the file (a clone of the prototype) for one user, or null. Without a
    // prototype yet and allowCreation false it throws std::runtime_error "Reader creation not
    // allowed here.".
    std::unique_ptr<zulAudioFormatReader> createAudioReader(bool allowCreation) const;

    // Library metadata ("none": the value without a library track).
    // Drops a reference on the track data's own thread (the application's), where a track data
    // must be destroyed; a reference on that thread is dropped at once.
    static void releaseOnOwnThread(zul::refptr<ITrackData> trackData);

    virtual int64_t universalId() const = 0; // -1 none
    virtual QString path() const = 0;
    virtual QString metaDataText17() const = 0;
    virtual QString uri() const = 0;
    virtual bool hasAlbumArt() const = 0;
    virtual QByteArray albumArt() const = 0;
    virtual QString title() const = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual QString artist() const = 0;
    virtual void setArtist(const QString& artist) = 0;
    virtual QString genre() const = 0;
    virtual void setGenre(const QString& genre) = 0;
    // The lighting id from the file's tags; "{00000000-0000-0000-0000-000000000000}" while none.
    virtual QString lumarayId() const = 0;
    virtual QString keyText() const = 0;
    virtual int trackKey() const = 0; // stored key index, -1 none
    virtual void setTrackKey(int key) = 0;
    virtual double bpm() const = 0; // the library's tempo, -1.0 none
    virtual int rating() const = 0;
    virtual void setRating(int rating) = 0;
    // The last-played time (seconds since the epoch); setting it records a play.
    virtual int userValue() const = 0;
    virtual void setUserValue(int value) = 0;

    // The file's sample rate from the prototype reader, 44100.0 without one.
    virtual double sampleRate() const;
    // The file's length in frames from the prototype reader, 0 without one.
    virtual int64_t lengthInSamples() const;
    // The library's length in seconds (at least 1); 0 when the track's database is gone.
    virtual uint64_t trackLength() const = 0;

    // Analysis results and stored points.
    virtual zul::refptr<WaveformData<TriBandRms>> overviewWaveformData() const = 0;
    virtual zul::refptr<WaveformData<WaveformBlockRms>> highResolutionWaveformData() const = 0;
    virtual zul::refptr<BeatGrid> beatGrid() const = 0;
    // Replaces the grid and emits beatDataChanged(); unless silent the change is stored.
    virtual void setBeatGrid(zul::refptr<BeatGrid> grid, bool silent) = 0;
    // Minimum and maximum tempo of the analysis preferences.
    virtual std::pair<double, double> tempoLimits() const = 0;
    virtual zul::refptr<CueData> cueData() const = 0;
    virtual zul::refptr<LoopData> loopData() const = 0;

    // Analysis: false when one runs or it cannot start.
    virtual bool startDetection(const AnalysisOptions& options) = 0;
    virtual void stopDetection() = 0;
    virtual bool isDetecting() const = 0;
    // Set by a deck while it has the track loaded; not stored.
    virtual void setLoadedOnDeck(bool loaded) = 0;
    virtual bool isLoadedOnDeck() const = 0;
    virtual float level() const = 0;  // 0.3 none
    virtual int keyIndex() const = 0; // analysed key 0..23, -1 none
    // Samples per block of the high-resolution waveform.
    virtual double samplesPerBlock() const = 0;
    virtual bool isAnalyzed() const = 0;
    // The analysed key converted through the key tables, its kind (1 major, 2 minor) written to
    // kind; -1 without key. This base writes 0 and returns 0.
    virtual int keyCode(int& kind) const;

    // Rendering of the frames [startFrame, endFrame) of a source into the file.
    virtual void startRendering(std::shared_ptr<zulAudioFormatReader> source, int64_t startFrame,
                                int64_t endFrame) = 0;
    virtual void stopRendering() = 0;
    virtual bool isRendering() const = 0;
    virtual bool isRendered() const = 0;

    virtual void resetKey() = 0;
    // Drops all analysis results (default grid, empty waveforms, key -1, level 0.3) and emits
    // waveformDataChanged().
    virtual void resetAnalysis() = 0;
    virtual bool isTrackDatabaseAvailable() const = 0;
    // After an analysis: writes key, average tempo and file flags into the library row.
    virtual void updateTrackFromAnalysis() = 0;
    virtual int64_t fileBytes() const = 0; // 0 none

signals:
    void detectionStarted();
    void detectionStopped();
    void detectionFinished(double bpm);
    void detectionProgress(double progress);
    void detectionError();
    void waveformDataChanged();
    void beatDataChanged();
    void renderingStarted();
    void renderingProgress(double progress);
    void renderingFinished();
    void renderingError();
    // The uncompressed chunk that was just merged into the models.
    void beatDataUpdated(QByteArray chunk);
    void trackDataUpdated(QByteArray chunk);
    void overviewWaveUpdated(QByteArray chunk);
    void highResolutionWaveUpdated(QByteArray chunk);
    // Library metadata of the track changed.
    void trackChanged();

protected:
    const QString& filePath() const { return m_filePath; }
    const std::shared_ptr<zulFileFactory>& fileFactory() const { return m_fileFactory; }

private:
    // The prototype, created when missing; called with m_readerMutex held.
    std::shared_ptr<zulAudioFormatReader> prototypeLocked() const;

    const QString m_filePath;
    const std::shared_ptr<zulFileFactory> m_fileFactory;
    // Guards the prototype and its use: threads asking at the same time get one prototype.
    mutable std::mutex m_readerMutex;
    mutable std::shared_ptr<zulAudioFormatReader> m_prototypeReader;
};
