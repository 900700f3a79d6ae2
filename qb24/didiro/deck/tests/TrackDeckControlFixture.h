// Test support of the track deck control: a real property tree with the deck's node, a real didiro
// timer whose idle queue the test runs, the deck's speed slider and a TrackDeckControl with its
// real TrackDeck and load worker over a track-data factory whose track data read the file's tags
// (TagLib). The test runs the deck's audio blocks and idle steps by hand.
#pragma once

#include "didiro/BrellixTimer.h"
#include "didiro/deck/DeckDeviceHost.h"
#include "didiro/deck/TrackDeck.h"
#include "didiro/deck/TrackDeckControl.h"
#include "didiro/deckparts/SpeedSliderControl.h"
#include "didiro/events/Event.h"
#include "didiro/events/EventManager.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/CueData.h"
#include "didiro/trackdata/ITrackData.h"
#include "didiro/trackdata/ITrackDataFactory.h"
#include "didiro/trackdata/LoopData.h"
#include "didiro/trackdata/WaveformData.h"
#include "didiro/transport/AutoPlayControlInterface.h"
#include "didiro/yqStreamInfo.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "statemap/tree/StateMap.h"
#include "statemap/tree/TranslatorFactory.h"

#include "testsupport/TempDir.h"
#include "testsupport/TestSignals.h"
#include "testsupport/WavFile.h"

#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tdc {

// Track data of a file without library row: title, artist, genre, tempo and key from its tags;
// rating, key, played time and the deck flag are kept in memory and their writes counted.
class TaggedTrackData : public ITrackData
{
    Q_OBJECT

public:
    TaggedTrackData(const QString& path, std::shared_ptr<zulFileFactory> fileFactory);

    int64_t universalId() const override { return -1; }
    QString path() const override { return filePath(); }
    QString metaDataText17() const override { return QStringLiteral("File"); }
    QString uri() const override { return m_uri; }
    bool hasAlbumArt() const override { return false; }
    QByteArray albumArt() const override { return {}; }
    QString title() const override { return m_title; }
    void setTitle(const QString& title) override { m_title = title; }
    QString artist() const override { return m_artist; }
    void setArtist(const QString& artist) override { m_artist = artist; }
    QString genre() const override { return m_genre; }
    void setGenre(const QString& genre) override { m_genre = genre; }
    QString lumarayId() const override
    {
        return QStringLiteral("{00000000-0000-0000-0000-000000000000}");
    }
    QString keyText() const override { return m_keyText; }
    int trackKey() const override { return m_trackKey.load(); }
    void setTrackKey(int key) override
    {
        m_trackKey.store(key);
        m_trackKeyWrites.fetch_add(1);
    }
    double bpm() const override { return m_bpm; }
    int rating() const override { return m_rating.load(); }
    void setRating(int rating) override
    {
        m_rating.store(rating);
        m_ratingWrites.fetch_add(1);
    }
    int userValue() const override { return m_userValue.load(); }
    void setUserValue(int value) override
    {
        m_userValue.store(value);
        m_userValueWrites.fetch_add(1);
    }
    uint64_t trackLength() const override { return 0; }
    zul::refptr<WaveformData<TriBandRms>> overviewWaveformData() const override
    {
        return m_overview;
    }
    zul::refptr<WaveformData<WaveformBlockRms>> highResolutionWaveformData() const override
    {
        return m_highRes;
    }
    zul::refptr<BeatGrid> beatGrid() const override;
    void setBeatGrid(zul::refptr<BeatGrid> grid, bool silent) override;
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
    double samplesPerBlock() const override { return 1.0; }
    bool isAnalyzed() const override { return false; }
    void startRendering(std::shared_ptr<zulAudioFormatReader>, int64_t, int64_t) override {}
    void stopRendering() override {}
    bool isRendering() const override { return false; }
    bool isRendered() const override { return false; }
    void resetKey() override {}
    void resetAnalysis() override {}
    bool isTrackDatabaseAvailable() const override { return false; }
    void updateTrackFromAnalysis() override { m_analysisUpdates.fetch_add(1); }
    int64_t fileBytes() const override { return 0; }

    void setUri(const QString& uri) { m_uri = uri; }
    int ratingWrites() const { return m_ratingWrites.load(); }
    int trackKeyWrites() const { return m_trackKeyWrites.load(); }
    int userValueWrites() const { return m_userValueWrites.load(); }

private:
    QString m_title, m_artist, m_genre, m_keyText, m_uri;
    double m_bpm = -1.0;
    std::atomic<int> m_rating{0}, m_trackKey{-1}, m_userValue{0};
    std::atomic<int> m_ratingWrites{0}, m_trackKeyWrites{0}, m_userValueWrites{0},
        m_analysisUpdates{0};
    std::atomic<bool> m_loaded{false};
    mutable std::mutex m_mutex;
    zul::refptr<BeatGrid> m_grid = BeatGrid::createDefault();
    zul::refptr<CueData> m_cues = zul::make_ref<CueData>();
    zul::refptr<LoopData> m_loops = zul::make_ref<LoopData>();
    zul::refptr<WaveformData<TriBandRms>> m_overview = zul::make_ref<WaveformData<TriBandRms>>();
    zul::refptr<WaveformData<WaveformBlockRms>> m_highRes =
        zul::make_ref<WaveformData<WaveformBlockRms>>();
};

// One TaggedTrackData per request (one shared object per path). With the gate closed a request
// waits in createTrackData until it opens.
class TaggedTrackDataFactory : public ITrackDataFactory
{
public:
    zul::refptr<ITrackData> createTrackData(const QString& path) override;
    bool writeAllPerformanceData() override { return true; }

    void closeGate();
    void openGate();
    bool waitForWaitingRequest();
    zul::refptr<TaggedTrackData> trackDataFor(const QString& path);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_gateOpen = true;
    int m_waiting = 0;
    std::map<QString, zul::refptr<TaggedTrackData>> m_made;
};

class TestDeviceHost : public DeckDeviceHost, public zul::refcounted
{
public:
    QString driveNameForRoot(const QString& rootPath) const override
    {
        return rootPath == root ? name : QString();
    }
    QString root;
    QString name;
};

class TestAutoPlay : public AutoPlayControlInterface, public zul::refcounted
{
public:
    bool isAutoPlayActive(int) const override { return active.load(); }
    void refreshSource() override {}
    bool isSourceSingleTrackCollection() const override { return false; }
    void advance(int, bool, bool forcePlay) override
    {
        advances.fetch_add(1);
        if (forcePlay)
            forcedPlays.fetch_add(1);
    }
    void fileLoaded(int, const QString&) override {}
    void clearEntries(int) override
    {
        clears.fetch_add(1);
        active.store(false);
    }
    std::atomic<bool> active{false};
    std::atomic<int> clears{0};
    std::atomic<int> advances{0};
    std::atomic<int> forcedPlays{0};
};

// Records, in dispatch order, the names and values of deck events dispatched by a manager.
class EventLog
{
public:
    explicit EventLog(EventManager& manager);
    ~EventLog();
    std::vector<std::string> names() const;
    // The values recorded for events of that name, in order.
    std::vector<double> values(const std::string& name) const;
    void clear();

private:
    template <class E>
    void add(const char* name);
    template <class E>
    void record(E& event);

    EventManager& m_manager;
    std::vector<std::function<void()>> m_removers;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_labels;
    std::vector<std::string> m_names;
    std::multimap<std::string, double> m_values;
};

// One deck: configuration, preferences and the control.
struct DeckSetup
{
    int numberOfDecks = 2;
    QStringList supportedTypes{QStringLiteral(".wav"), QStringLiteral(".mp3"),
                               QStringLiteral(".flac")};
    std::map<std::string, QString> configuration;
};

class ControlFixture
{
public:
    explicit ControlFixture(const DeckSetup& setup = DeckSetup(), int decks = 1);
    ~ControlFixture();

    // The control of deck i (0-based).
    TrackDeckControl& control(int deck = 0) const { return *controls.at(size_t(deck)); }
    TrackDeck& trackDeck(int deck = 0) const { return *control(deck).getTrackDeck(); }

    // "/Didiro/Deck<n>/Track/<name>".
    Property* prop(const std::string& name, int deck = 0) const;
    QString text(const std::string& name, int deck = 0) const;
    void setText(const std::string& name, const QString& value, int deck = 0) const;
    bool isOn(const std::string& name, int deck = 0) const;
    void setOn(const std::string& name, bool on, int deck = 0) const;
    int integer(const std::string& name, int deck = 0) const;
    float unnormalized(const std::string& name, int deck = 0) const;
    bool editable(const std::string& name, int deck = 0) const;
    // A property of any path.
    Property* at(const std::string& path) const;
    void setPathText(const std::string& path, const QString& value) const;

    // One round of what the program's loops do: Qt events, the didiro idle tick, an empty audio
    // block and the idle step of every deck.
    void pump();
    // Pumps until the condition holds (false after the time limit).
    bool waitFor(const std::function<bool()>& condition, int seconds = 30);
    // Sets "TrackName" and waits until the load ends; true when the deck reports it loaded.
    bool load(const QString& path, int deck = 0);
    // Runs audio blocks of the deck and returns the left channel.
    std::vector<float> render(int frames, int deck = 0, int blockSize = 256);

    QString writeWav(const QString& name, const qbtest::WavData& data) const;
    // Encodes with the ffmpeg program and writes the tags through TagLib; empty on failure.
    QString writeTaggedMp3(const QString& name, const qbtest::WavData& data, const QString& title,
                           const QString& artist, const QString& genre) const;

    qbtest::TempDir dir;
    zul::refptr<TranslatorFactory> translators;
    zul::refptr<StateMap> map;
    zul::refptr<BrellixTimer> timer;
    zul::refptr<RefcountedStateNode> didiro;
    std::vector<zul::refptr<RefcountedStateNode>> deckNodes;
    std::vector<zul::refptr<SpeedSliderControl>> sliders;
    zul::refptr<TaggedTrackDataFactory> factory;
    zul::refptr<TestDeviceHost> deviceHost;
    zul::refptr<TestAutoPlay> autoPlay;
    std::vector<zul::refptr<TrackDeckControl>> controls;
    yqStreamInfo streamInfo;
};

using qbtest::makeSine;
double peak(const std::vector<float>& samples);

} // namespace tdc
