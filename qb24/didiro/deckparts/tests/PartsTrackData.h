// PartsTrackData: a complete track data kept in memory (cues, loops, grid) for the tests of the
// deck parts; it answers "none" for every library value. Any thread.
#pragma once

#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/CueData.h"
#include "didiro/trackdata/ITrackData.h"
#include "didiro/trackdata/LoopData.h"
#include "didiro/trackdata/WaveformData.h"

class PartsTrackData : public ITrackData
{
    Q_OBJECT

public:
    PartsTrackData(const QString& path, std::shared_ptr<zulFileFactory> fileFactory,
                   int64_t id = -1)
        : ITrackData(path, std::move(fileFactory)), m_id(id)
    {}

    int64_t universalId() const override { return m_id; }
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
    zul::refptr<BeatGrid> beatGrid() const override { return m_grid; }
    void setBeatGrid(zul::refptr<BeatGrid> grid, bool) override
    {
        m_grid = std::move(grid);
        emit beatDataChanged();
    }
    std::pair<double, double> tempoLimits() const override { return {58.0, 195.0}; }
    zul::refptr<CueData> cueData() const override { return m_cues; }
    zul::refptr<LoopData> loopData() const override { return m_loops; }
    bool startDetection(const AnalysisOptions&) override { return false; }
    void stopDetection() override {}
    bool isDetecting() const override { return false; }
    void setLoadedOnDeck(bool loaded) override { m_loaded = loaded; }
    bool isLoadedOnDeck() const override { return m_loaded; }
    float level() const override { return 0.3f; }
    int keyIndex() const override { return -1; }
    double samplesPerBlock() const override { return m_highRes->samplesPerBlock; }
    bool isAnalyzed() const override { return false; }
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
    bool m_loaded = false;
    zul::refptr<BeatGrid> m_grid = BeatGrid::createDefault();
    zul::refptr<CueData> m_cues = zul::make_ref<CueData>();
    zul::refptr<LoopData> m_loops = zul::make_ref<LoopData>();
    zul::refptr<WaveformData<TriBandRms>> m_overview = zul::make_ref<WaveformData<TriBandRms>>();
    zul::refptr<WaveformData<WaveformBlockRms>> m_highRes =
        zul::make_ref<WaveformData<WaveformBlockRms>>();
};
