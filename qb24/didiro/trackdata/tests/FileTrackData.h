// FileTrackData: the smallest complete track data, for a file without library row: it keeps its
// models in memory (cues, loops, a placeholder beat grid, title and artist) and answers "none" for
// every other library value. Shared by the didiro's tests and benchmarks; any thread.
#pragma once

#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/CueData.h"
#include "didiro/trackdata/ITrackData.h"
#include "didiro/trackdata/LoopData.h"
#include "didiro/trackdata/WaveformData.h"

#include <atomic>
#include <mutex>

class FileTrackData : public ITrackData
{
public:
    FileTrackData(const QString& path, std::shared_ptr<zulFileFactory> fileFactory, int64_t id = -1)
        : ITrackData(path, std::move(fileFactory)), m_id(id)
    {}

    int64_t universalId() const override { return m_id; }
    QString path() const override { return filePath(); }
    QString metaDataText17() const override { return {}; }
    // The URI of a streamed track; empty for a file (tests of streamed copies set one).
    QString uri() const override
    {
        std::lock_guard<std::mutex> lock(m_uriMutex);
        return m_uri;
    }
    void setUri(const QString& uri)
    {
        std::lock_guard<std::mutex> lock(m_uriMutex);
        m_uri = uri;
    }
    bool hasAlbumArt() const override { return false; }
    QByteArray albumArt() const override { return {}; }
    QString title() const override { return m_title; }
    void setTitle(const QString& title) override { m_title = title; }
    QString artist() const override { return m_artist; }
    void setArtist(const QString& artist) override { m_artist = artist; }
    QString genre() const override { return {}; }
    void setGenre(const QString&) override {}
    QString lumarayId() const override { return "{00000000-0000-0000-0000-000000000000}"; }
    QString keyText() const override { return {}; }
    int trackKey() const override { return -1; }
    void setTrackKey(int) override {}
    double bpm() const override { return -1.0; }
    int rating() const override { return 0; }
    void setRating(int) override {}
    int userValue() const override { return m_userValue; }
    void setUserValue(int value) override { m_userValue = value; }
    uint64_t trackLength() const override { return 0; }
    zul::refptr<WaveformData<TriBandRms>> overviewWaveformData() const override
    {
        return m_overview;
    }
    zul::refptr<WaveformData<WaveformBlockRms>> highResolutionWaveformData() const override
    {
        return m_highRes;
    }
    zul::refptr<BeatGrid> beatGrid() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_grid;
    }
    void setBeatGrid(zul::refptr<BeatGrid> grid, bool silent) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_grid = std::move(grid);
            m_silentGridSets += silent ? 1 : 0;
        }
        emit beatDataChanged();
    }
    // The grid the track has from the start (as a library track has its analysed grid).
    void setInitialGrid(zul::refptr<BeatGrid> grid)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_grid = std::move(grid);
    }
    int silentGridSets() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_silentGridSets;
    }
    std::pair<double, double> tempoLimits() const override { return {58.0, 195.0}; }
    zul::refptr<CueData> cueData() const override { return m_cues; }
    zul::refptr<LoopData> loopData() const override { return m_loops; }
    bool startDetection(const AnalysisOptions&) override { return false; }
    void stopDetection() override {}
    bool isDetecting() const override { return false; }
    void setLoadedOnDeck(bool loaded) override { m_loaded.store(loaded); }
    bool isLoadedOnDeck() const override { return m_loaded.load(); }
    float level() const override { return 0.3f; }
    int keyIndex() const override { return -1; }
    double samplesPerBlock() const override { return m_highRes->samplesPerBlock; }
    bool isAnalyzed() const override { return m_analyzed.load(); }
    void setAnalyzed(bool analyzed) { m_analyzed.store(analyzed); }
    void startRendering(std::shared_ptr<zulAudioFormatReader>, int64_t, int64_t) override {}
    void stopRendering() override {}
    bool isRendering() const override { return false; }
    bool isRendered() const override { return false; }
    void resetKey() override {}
    void resetAnalysis() override {}
    bool isTrackDatabaseAvailable() const override { return false; }
    void updateTrackFromAnalysis() override {}
    int64_t fileBytes() const override { return 0; }

private:
    int64_t m_id;
    int m_userValue = 0;
    QString m_title, m_artist;
    mutable std::mutex m_uriMutex;
    QString m_uri;
    mutable std::mutex m_mutex;
    std::atomic<bool> m_loaded{false};
    std::atomic<bool> m_analyzed{false};
    int m_silentGridSets = 0;
    zul::refptr<BeatGrid> m_grid = BeatGrid::createDefault();
    zul::refptr<CueData> m_cues = zul::make_ref<CueData>();
    zul::refptr<LoopData> m_loops = zul::make_ref<LoopData>();
    zul::refptr<WaveformData<TriBandRms>> m_overview = zul::make_ref<WaveformData<TriBandRms>>();
    zul::refptr<WaveformData<WaveformBlockRms>> m_highRes =
        zul::make_ref<WaveformData<WaveformBlockRms>>();
};
