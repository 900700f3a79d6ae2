// Test support of the track deck's audio tests: a track data for a file without library row
// (its models in memory, "none" for every library value) and a track-data factory over it that
// counts its requests and can hold a request at a gate. Any thread.
#pragma once

#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/CueData.h"
#include "didiro/trackdata/ITrackData.h"
#include "didiro/trackdata/ITrackDataFactory.h"
#include "didiro/trackdata/LoopData.h"
#include "didiro/trackdata/WaveformData.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

class DeckAudioTrackData : public ITrackData
{
    Q_OBJECT

public:
    DeckAudioTrackData(const QString& path, std::shared_ptr<zulFileFactory> fileFactory)
        : ITrackData(path, std::move(fileFactory))
    {}

    int64_t universalId() const override { return -1; }
    QString path() const override { return filePath(); }
    QString metaDataText17() const override { return {}; }
    QString uri() const override { return {}; }
    bool hasAlbumArt() const override { return false; }
    QByteArray albumArt() const override { return {}; }
    QString title() const override { return {}; }
    void setTitle(const QString&) override {}
    QString artist() const override { return {}; }
    void setArtist(const QString&) override {}
    QString genre() const override { return {}; }
    void setGenre(const QString&) override {}
    QString lumarayId() const override { return "{00000000-0000-0000-0000-000000000000}"; }
    QString keyText() const override { return {}; }
    int trackKey() const override { return -1; }
    void setTrackKey(int) override {}
    double bpm() const override { return -1.0; }
    int rating() const override { return 0; }
    void setRating(int) override {}
    int userValue() const override { return 0; }
    void setUserValue(int) override {}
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
    void setLoadedOnDeck(bool) override {}
    bool isLoadedOnDeck() const override { return false; }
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
    mutable std::mutex m_mutex;
    zul::refptr<BeatGrid> m_grid = BeatGrid::createDefault();
    int m_silentGridSets = 0;
    std::atomic<bool> m_analyzed{false};
    zul::refptr<CueData> m_cues = zul::make_ref<CueData>();
    zul::refptr<LoopData> m_loops = zul::make_ref<LoopData>();
    zul::refptr<WaveformData<TriBandRms>> m_overview = zul::make_ref<WaveformData<TriBandRms>>();
    zul::refptr<WaveformData<WaveformBlockRms>> m_highRes =
        zul::make_ref<WaveformData<WaveformBlockRms>>();
};

// Makes a DeckAudioTrackData per request. With the gate closed a request waits inside
// createTrackData (counted as waiting) until the gate opens.
class DeckAudioTrackDataFactory : public ITrackDataFactory
{
public:
    explicit DeckAudioTrackDataFactory(std::shared_ptr<zulFileFactory> fileFactory = {})
        : ITrackDataFactory(std::move(fileFactory))
    {}

    zul::refptr<ITrackData> createTrackData(const QString& path) override
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_waiting;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_gateOpen; });
            --m_waiting;
        }
        m_requests.fetch_add(1);
        zul::refptr<DeckAudioTrackData> data =
            zul::make_ref<DeckAudioTrackData>(path, fileFactory());
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_presetGrid)
            data->setInitialGrid(m_presetGrid);
        return data;
    }
    bool writeAllPerformanceData() override { return true; }

    int requests() const { return m_requests.load(); }
    // The grid every new track data starts with (none: the placeholder).
    void setPresetGrid(zul::refptr<BeatGrid> grid)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_presetGrid = std::move(grid);
    }
    void closeGate()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateOpen = false;
    }
    void openGate()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateOpen = true;
        m_changed.notify_all();
    }
    // Waits until a request waits at the gate (false after 20 s).
    bool waitForWaitingRequest()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_waiting > 0; });
    }

private:
    std::atomic<int> m_requests{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_gateOpen = true;
    int m_waiting = 0;
    zul::refptr<BeatGrid> m_presetGrid;
};
