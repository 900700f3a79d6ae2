// Tempo and phase sync on one unit with the didiro's two real decks on a real property tree:
// click tracks written by the test are loaded and played, the sync buttons and the master-tempo
// properties are pressed as the user interface would, and the sync groups, the master source, the
// decks' tempos and the master-tempo properties are checked; the global master clock and the
// election are checked on their numbers.
#include "didiro/core/DeckDoubleControl.h"
#include "didiro/core/GlobalSyncControl.h"
#include "didiro/core/GlobalSyncable.h"
#include "didiro/core/NetworkSyncControlBase.h"
#include "didiro/core/KeySyncControl.h"
#include "didiro/core/SyncControl.h"
#include "didiro/core/SyncTempo.h"
#include "didiro/core/SyncUpdater.h"
#include "didiro/core/TrackDeckSyncControl.h"
#include "didiro/core/tests/DidiroFixture.h"
#include "didiro/deck/TrackDeck.h"
#include "didiro/deck/TrackDeckControl.h"
#include "didiro/deckcontrol/DeckAudibleTimeCalculator.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "didiro/deckparts/SpeedSliderControl.h"
#include "didiro/trackdata/tests/FileTrackData.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/tree/State.h"

#include "testsupport/LogCapture.h"
#include "testsupport/TestSignals.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <stdexcept>

namespace {

using namespace didirotest;

bool listsSyncable(const std::vector<zul::refptr<zul::Syncable>>& list, const zul::Syncable* s)
{
    for (const auto& entry : list) {
        if (entry.get() == s)
            return true;
    }
    return false;
}

class SyncControlTest : public DidiroFixture
{
protected:
    SyncControlTest() : DidiroFixture(withPreferences()) {}

    static ConfigurationValues withPreferences()
    {
        ConfigurationValues values = internalMixer();
        values.emplace_back("ForceGlobalMaster", "false");
        return values;
    }

    // The preferences the sync controls read, as the preferences control makes them.
    void build()
    {
        auto list = [&](const char* path, int index, const QStringList& entries) {
            Property* p = map->getProperty(path);
            if (!p->translatorAs<StringListTranslator>())
                p->set(State::makeStringList(index, index, entries, false), true);
        };
        list("/Client/Preferences/ShowSyncMasterStatus", 1,
             {QStringLiteral("Off"), QStringLiteral("On")});
        list("/Client/Preferences/Profile/Application/SyncMode", 1,
             {QStringLiteral("Tempo"), QStringLiteral("Tempo & Phase")});
        DidiroFixture::build();
    }

    SyncControl& sync() const { return *didiro->syncControl; }
    zul::refptr<DeckSyncControl> deckSync(int deck) const { return sync().deckSyncControl(deck); }
    zul::refptr<TrackDeck> trackDeck(int deck) const
    {
        return didiro->deckControls[size_t(deck)]->getTrackDeckControl()->getTrackDeck();
    }
    zul::Syncable* global() const { return sync().globalSyncControl()->globalSyncable().get(); }
    float unnormalized(const std::string& path) const
    {
        auto t = property(path)->translatorAs<NormalizedFloatTranslator>();
        return t ? t->unnormalized() : -1.0f;
    }
    void setUnnormalized(const std::string& path, float value) const
    {
        property(path)->translatorAs<NormalizedFloatTranslator>()->setUnnormalized(value);
    }
    void press(const std::string& path) const { setOn(path, true); }
    int listIndex(const std::string& path) const
    {
        auto t = property(path)->translatorAs<StringListTranslator>();
        return t ? t->index() : -1;
    }
    void setListIndex(const std::string& path, int index) const
    {
        property(path)->translatorAs<StringListTranslator>()->setIndex(index);
    }

    // A 120 BPM click track (the placeholder grid's tempo) loaded on the deck with its beat data
    // marked complete.
    void loadClicks(int deck)
    {
        if (m_clicks.isEmpty())
            m_clicks =
                writeWav(QStringLiteral("clicks.wav"), qbtest::makeClicks(120.0, 30.0, 44100));
        ASSERT_TRUE(load(m_clicks, deck));
        zul::refptr<ITrackData> data =
            didiro->deckControls[size_t(deck)]->getTrackDeckControl()->trackData();
        auto* file = dynamic_cast<FileTrackData*>(data.get());
        ASSERT_NE(file, nullptr);
        file->setAnalyzed(true);
    }
    void play(int deck)
    {
        pressPlayPause(deck);
        ASSERT_TRUE(waitFor(
            [&] { return SyncControl::isDeckPlaying(didiro->deckControls[size_t(deck)].get()); }));
    }
    void pause(int deck)
    {
        pressPlayPause(deck);
        ASSERT_TRUE(waitFor(
            [&] { return !SyncControl::isDeckPlaying(didiro->deckControls[size_t(deck)].get()); }));
    }
    double deckTempo(int deck) const
    {
        return didiro->deckControls[size_t(deck)]->getTrackDeckControl()->currentTempo();
    }

    QString m_clicks;
};

TEST_F(SyncControlTest, SetUpPutsEveryDeckInItsOwnGroupAndTheGlobalClockLeadsGroupZero)
{
    build();
    ASSERT_EQ(sync().trackDeckSyncControls().size(), 2u);
    zul::SyncUpdater& groups = *didiro->syncUpdater();
    for (int d = 0; d < 2; ++d) {
        zul::Syncable* deck = trackDeck(d).get();
        EXPECT_EQ(groups.group(d + 1).master().get(), deck) << d;
        EXPECT_FALSE(listsSyncable(groups.group(0).members(), deck)) << d;
        EXPECT_FALSE(deckSync(d)->isSyncOn());
        EXPECT_EQ(listIndex(deckPath(d, "SyncMode")), 0);
        EXPECT_EQ(trackDeck(d)->deckSyncControlInjection(), deckSync(d).get());
    }
    EXPECT_EQ(sync().masterSource(), SyncControlDefinitions::GlobalMasterTempo);
    EXPECT_EQ(groups.group(0).master().get(), global());
    EXPECT_TRUE(sync().globalSyncControl()->isGlobalMaster());
    EXPECT_NE(map->findProperty("/Didiro/Sync/SyncAll"), nullptr);
    EXPECT_NE(map->findProperty("/Didiro/Sync/UnSyncAll"), nullptr);
    // Key sync is a child whose step runs with the sync tick; no deck has a key yet.
    ASSERT_TRUE(sync().keySyncControl());
    EXPECT_EQ(sync().keySyncControl()->currentMaster(), -1);
    sync().idle();
    EXPECT_EQ(sync().keySyncControl()->currentMaster(), 0);
    int record = -1;
    double factor = 0.0;
    EXPECT_EQ(deckSync(1)->keyInfo(record, factor), 0) << "an empty deck has no key";
    EXPECT_EQ(record, 0);
    EXPECT_DOUBLE_EQ(factor, 1.0);
    ASSERT_TRUE(sync().getNetworkSyncControl());
    EXPECT_FALSE(sync().hasNetworkSync());
    // The global master tempo can be edited while it leads.
    EXPECT_TRUE(property("/Didiro/Master/MasterTempo")
                    ->translatorAs<NormalizedFloatTranslator>()
                    ->editable());
}

TEST_F(SyncControlTest, SyncOnAPlayingDeckMakesItMasterAndAPausedDeckFollowsItsTempo)
{
    build();
    loadClicks(0);
    loadClicks(1);
    // Sync on an empty deck or a deck without complete beat data is refused silently.
    play(0);
    setUnnormalized(deckPath(0, "Speed"), 54.0f); // +8 %: 129.6 BPM
    ASSERT_TRUE(waitFor([&] { return std::fabs(deckTempo(0) - 129.6) < 0.05; }));
    press(deckPath(0, "Sync"));
    EXPECT_TRUE(deckSync(0)->isSyncOn());
    EXPECT_TRUE(deckSync(0)->isMaster());
    EXPECT_TRUE(isOn(deckPath(0, "DeckIsMaster")));
    EXPECT_TRUE(isOn(deckPath(0, "SyncLEDState")));
    EXPECT_EQ(listIndex(deckPath(0, "SyncMode")), 2); // phase sync
    EXPECT_EQ(sync().masterSource(), 0);
    zul::SyncUpdater& groups = *didiro->syncUpdater();
    EXPECT_EQ(groups.group(0).master().get(), trackDeck(0).get());
    EXPECT_FALSE(groups.group(1).master());
    EXPECT_NEAR(unnormalized("/Didiro/Master/MasterTempo"), 129.6, 0.01);
    // While a deck leads, the master tempo is shown only.
    auto tempo = property("/Didiro/Master/MasterTempo")->translatorAs<NormalizedFloatTranslator>();
    EXPECT_FALSE(tempo->editable());
    EXPECT_EQ(tempo->minimum(), 0.0f);
    EXPECT_EQ(tempo->maximum(), 1000.0f);

    // The paused deck follows: it joins group 0 and takes the master tempo.
    press(deckPath(1, "Sync"));
    EXPECT_TRUE(deckSync(1)->isSyncOn());
    EXPECT_FALSE(deckSync(1)->isMaster());
    EXPECT_TRUE(listsSyncable(groups.group(0).members(), trackDeck(1).get()));
    EXPECT_NEAR(deckTempo(1), 129.6, 0.05);
    // Both are on the beat with the others (the beat keeper): the master and a phase follower.
    idle();
    EXPECT_TRUE(isOn(deckPath(0, "OnBeatWithOtherDecks")));
    EXPECT_TRUE(isOn(deckPath(1, "OnBeatWithOtherDecks")));

    // Moving the master's tempo fader changes the master tempo, and the follower follows.
    setUnnormalized(deckPath(0, "Speed"), 0.75f); // +4 % in the 8 % range: 124.8 BPM
    ASSERT_TRUE(waitFor([&] {
        return std::fabs(unnormalized("/Didiro/Master/MasterTempo") - 124.8) < 0.01 &&
               std::fabs(unnormalized(deckPath(1, "CurrentBPM")) - 124.8) < 0.05;
    })) << unnormalized("/Didiro/Master/MasterTempo") << " "
        << unnormalized(deckPath(1, "CurrentBPM"));
    // It holds: idle ticks before and after audio blocks do not bring back the old tempo.
    for (int i = 0; i < 20; ++i) {
        idle();
        block(256);
    }
    EXPECT_NEAR(unnormalized("/Didiro/Master/MasterTempo"), 124.8, 0.01);
    EXPECT_NEAR(unnormalized(deckPath(1, "CurrentBPM")), 124.8, 0.05);
    EXPECT_NEAR(deckTempo(0), 124.8, 0.05);
    EXPECT_NEAR(deckTempo(1), 124.8, 0.05);
    EXPECT_TRUE(deckSync(0)->isMaster()) << "the master stays master";

    // "UnSync" of the follower leaves it master of its own group again.
    press(deckPath(1, "UnSync"));
    EXPECT_FALSE(deckSync(1)->isSyncOn());
    EXPECT_EQ(groups.group(2).master().get(), trackDeck(1).get());
    EXPECT_FALSE(listsSyncable(groups.group(0).members(), trackDeck(1).get()));
    EXPECT_FALSE(isOn(deckPath(1, "UnSync")));
    idle();
    EXPECT_FALSE(isOn(deckPath(1, "OnBeatWithOtherDecks")));
    EXPECT_TRUE(isOn(deckPath(0, "OnBeatWithOtherDecks")));
}

TEST_F(SyncControlTest, WhenTheMasterStopsTheOtherPlayingSyncedDeckTakesOverElseTheGlobalTempo)
{
    build();
    loadClicks(0);
    loadClicks(1);
    play(0);
    press(deckPath(0, "Sync"));
    ASSERT_TRUE(deckSync(0)->isMaster());
    play(1);
    press(deckPath(1, "Sync"));
    ASSERT_FALSE(deckSync(1)->isMaster());
    // Deck 2 has been audible for a while: it is the candidate.
    render(44100);
    pause(0);
    ASSERT_TRUE(waitFor([&] { return deckSync(1)->isMaster(); }));
    EXPECT_FALSE(deckSync(0)->isMaster());
    EXPECT_EQ(sync().masterSource(), 1);
    EXPECT_EQ(didiro->syncUpdater()->group(0).master().get(), trackDeck(1).get());

    pause(1);
    ASSERT_TRUE(waitFor(
        [&] { return sync().masterSource() == SyncControlDefinitions::GlobalMasterTempo; }));
    EXPECT_FALSE(deckSync(1)->isMaster());
    EXPECT_EQ(didiro->syncUpdater()->group(0).master().get(), global());
    // Both decks stay synced followers of the global clock.
    EXPECT_TRUE(deckSync(0)->isSyncOn());
    EXPECT_TRUE(deckSync(1)->isSyncOn());
}

TEST_F(SyncControlTest, TheLongerAudibleDeckWinsTheElectionOnFullScores)
{
    // The scores: audible seconds x 1000, x 1000 in phase sync, x 1000 beyond 30 s.
    struct Row
    {
        double seconds;
        bool phase;
        double score;
    } rows[] = {{0.0, true, 0.0},     {20.0, true, 20e6},  {40.0, false, 40e6},  {40.0, true, 40e9},
                {100.0, true, 100e9}, {30.0, false, 30e3}, {30.5, false, 30.5e6}};
    for (const Row& row : rows)
        EXPECT_DOUBLE_EQ(SyncControl::electionScore(row.seconds, row.phase), row.score)
            << row.seconds;

    build();
    loadClicks(0);
    loadClicks(1);
    play(0);
    play(1);
    press(deckPath(0, "Sync"));
    press(deckPath(1, "Sync"));
    ASSERT_EQ(sync().masterSource(), 0);
    // Both in phase sync beyond 30 s, deck 1 for 100 s and deck 2 for 40 s, the global tempo
    // leading: deck 1 wins (a 32-bit best would have let the later deck win).
    setOn("/Didiro/Master/MasterTempoLock", true);
    ASSERT_EQ(sync().masterSource(), SyncControlDefinitions::GlobalMasterTempo);
    didiro->audibleTimeCalculators[0]->setWord(0, 100000);
    didiro->audibleTimeCalculators[1]->setWord(0, 40000);
    setOn("/Didiro/Master/MasterTempoLock", false);
    EXPECT_EQ(sync().masterSource(), 0);
    EXPECT_TRUE(deckSync(0)->isMaster());

    // The locked master tempo wins over every deck and refuses a deck's master request.
    setOn("/Didiro/Master/MasterTempoLock", true);
    EXPECT_EQ(sync().masterSource(), SyncControlDefinitions::GlobalMasterTempo);
    EXPECT_FALSE(deckSync(0)->becomeMaster());
    EXPECT_FALSE(deckSync(0)->canTakeMaster());
    setOn("/Didiro/Master/MasterTempoLock", false);

    // Deck 2 asks for master: only while "ShowSyncMasterStatus" is on.
    didiro->audibleTimeCalculators[0]->setWord(0, 100000);
    ASSERT_EQ(sync().masterSource(), 0);
    setListIndex("/Client/Preferences/ShowSyncMasterStatus", 0);
    press(deckPath(1, "SetDeckToSyncMaster"));
    EXPECT_EQ(sync().masterSource(), 0);
    EXPECT_FALSE(isOn(deckPath(1, "SetDeckToSyncMaster")));
    setListIndex("/Client/Preferences/ShowSyncMasterStatus", 1);
    press(deckPath(1, "SetDeckToSyncMaster"));
    EXPECT_EQ(sync().masterSource(), 1);
    EXPECT_TRUE(deckSync(1)->isMaster());
    EXPECT_FALSE(deckSync(0)->isMaster());
}

TEST_F(SyncControlTest, SyncAllAndUnSyncAllAndTheSyncModePreference)
{
    build();
    loadClicks(0);
    loadClicks(1);
    press("/Didiro/Sync/SyncAll");
    EXPECT_FALSE(isOn("/Didiro/Sync/SyncAll"));
    EXPECT_TRUE(deckSync(0)->isSyncOn());
    EXPECT_TRUE(deckSync(1)->isSyncOn());
    // Nothing plays: the global master tempo leads.
    EXPECT_EQ(sync().masterSource(), SyncControlDefinitions::GlobalMasterTempo);
    press("/Didiro/Sync/UnSyncAll");
    EXPECT_FALSE(deckSync(0)->isSyncOn());
    EXPECT_FALSE(deckSync(1)->isSyncOn());

    // A change of the sync-mode preference switches every synced deck off.
    press("/Didiro/Sync/SyncAll");
    Property* preference = property("/Client/Preferences/Profile/Application/SyncMode");
    auto list = preference->translatorAs<StringListTranslator>();
    ASSERT_TRUE(list);
    list->setIndex(list->index() == 0 ? 1 : 0);
    EXPECT_FALSE(deckSync(0)->isSyncOn());
    EXPECT_FALSE(deckSync(1)->isSyncOn());
}

TEST_F(SyncControlTest, MasterTempoStepsByWholeBeatsAndEqualTemposChangeNothing)
{
    build();
    idle();
    const std::string tempo = "/Didiro/Master/MasterTempo";
    const std::string proxy = "/Didiro/Master/MasterTempoProxy";
    setUnnormalized(proxy, 127.6f);
    EXPECT_FLOAT_EQ(unnormalized(tempo), 127.6f);
    EXPECT_NEAR(global()->tempo(), 127.6, 1e-4);
    sync().globalSyncControl()->stepMasterTempo(true);
    EXPECT_FLOAT_EQ(unnormalized(tempo), 129.0f); // rounded to 128 first
    sync().globalSyncControl()->stepMasterTempo(false);
    EXPECT_FLOAT_EQ(unnormalized(tempo), 128.0f);
    // 128.0001 is the same tempo.
    setUnnormalized(proxy, 128.0001f);
    EXPECT_FLOAT_EQ(unnormalized(tempo), 128.0f);
    // The limits are tested before the step: 250 steps to 251, then no further.
    setUnnormalized(proxy, 250.0f);
    sync().globalSyncControl()->stepMasterTempo(true);
    EXPECT_FLOAT_EQ(unnormalized(tempo), 251.0f);
    sync().globalSyncControl()->stepMasterTempo(true);
    EXPECT_FLOAT_EQ(unnormalized(tempo), 251.0f);
    setUnnormalized(proxy, 30.0f);
    sync().globalSyncControl()->stepMasterTempo(false);
    sync().globalSyncControl()->stepMasterTempo(false);
    EXPECT_FLOAT_EQ(unnormalized(tempo), 29.0f);

    // setDeckTempo ignores a tempo equal within 1e-5 relative.
    sync().setDeckTempo(0, 128.0);
    const double before = sync().deckTempoEntry(0);
    sync().setDeckTempo(0, 128.0005);
    EXPECT_EQ(sync().deckTempoEntry(0), before);
    EXPECT_TRUE(SyncTempo::equal(128.0, 128.0005));
    EXPECT_FALSE(SyncTempo::equal(128.0, 128.01));

    // The global clock's bar beat is shown in "MasterPhase".
    sync().setGlobalBeat(2.5);
    idle();
    EXPECT_EQ(listIndex("/Didiro/Master/MasterPhase"), 3);
}

// The beat offset of deck b against deck a, folded into the bar: [-2, 2).
double syncBarOffset(double a, double b)
{
    double d = std::fmod(b - a, 4.0);
    if (d >= 2.0)
        d -= 4.0;
    else if (d < -2.0)
        d += 4.0;
    return d;
}

// The frames at which a click starts: a sample above half the loudest after at least 1000 quiet
// frames.
std::vector<size_t> syncClickOnsets(const std::vector<float>& mix)
{
    float loudest = 0.0f;
    for (float v : mix)
        loudest = std::max(loudest, std::fabs(v));
    std::vector<size_t> onsets;
    size_t quiet = 0;
    for (size_t i = 0; i < mix.size(); ++i) {
        const float v = std::fabs(mix[i]);
        if (v > 0.5f * loudest && quiet >= 1000)
            onsets.push_back(i);
        quiet = v < 0.02f * loudest ? quiet + 1 : 0;
    }
    return onsets;
}

TEST_F(SyncControlTest, AFollowingDeckLinesUpItsBeatsWithTheMasters)
{
    build();
    loadClicks(0);
    loadClicks(1);
    play(0);
    press(deckPath(0, "Sync"));
    ASSERT_TRUE(deckSync(0)->isMaster());
    // The master runs on 0.6 beats and more; the follower waits at its start.
    render(13230);
    press(deckPath(1, "Sync"));
    ASSERT_FALSE(deckSync(1)->isMaster());
    ASSERT_EQ(listIndex(deckPath(1, "SyncMode")), 2); // phase sync
    const double masterBefore = trackDeck(0)->lastBeatPosition();
    ASSERT_GT(std::fabs(syncBarOffset(masterBefore, trackDeck(1)->lastBeatPosition())), 0.5);
    play(1);
    render(44100);
    EXPECT_NEAR(syncBarOffset(trackDeck(0)->lastBeatPosition(), trackDeck(1)->lastBeatPosition()),
                0.0, 1e-4);

    // In the mix every beat is one click: the two decks' clicks fall together.
    waitForDecodedAudio(4 * 22050);
    const std::vector<float> mix = render(4 * 22050);
    const std::vector<size_t> onsets = syncClickOnsets(mix);
    ASSERT_GE(onsets.size(), 3u);
    for (size_t i = 1; i < onsets.size(); ++i)
        EXPECT_NEAR(double(onsets[i] - onsets[i - 1]), 22050.0, 2.0) << "click " << i;

    // The master speeds up by 8 %: the follower's audio side takes the tempo from the group's
    // clock and stays on the beat.
    setUnnormalized(deckPath(0, "Speed"), 54.0f);
    ASSERT_TRUE(waitFor([&] { return std::fabs(deckTempo(0) - 129.6) < 0.05; }));
    render(2 * 44100);
    EXPECT_NEAR(trackDeck(1)->currentTempo(), trackDeck(0)->currentTempo(), 1e-9);
    EXPECT_NEAR(trackDeck(1)->currentTempo(), 129.6, 0.05);
    EXPECT_NEAR(syncBarOffset(trackDeck(0)->lastBeatPosition(), trackDeck(1)->lastBeatPosition()),
                0.0, 1e-3);
}

// ---- The global master clock and the sync sources on their numbers ----------------------------

// A network sync part that follows a remote master with a fixed tempo and correction.
class FollowingNetwork : public NetworkSyncControlDummy
{
public:
    FollowingNetwork() : NetworkSyncControlDummy(nullptr, nullptr) {}
    void setLocalBarPhase(double barPhase) override { lastBarPhase = barPhase; }
    double phaseOffsetToRemoteMaster() override
    {
        const double c = correction;
        correction = 0.0;
        return c;
    }
    bool isFollowingRemoteMaster() const override { return following; }
    double networkTempo() const override { return tempo; }
    void onPhaseJump(const double& jump) override { jumps.push_back(jump); }

    bool following = true;
    double tempo = 126.0;
    double correction = 0.0;
    double lastBarPhase = -1.0;
    std::vector<double> jumps;
};

TEST(GlobalSyncableTest, TheClockAdvancesByItsTempoAndFollowsANetworkMaster)
{
    zul::refptr<zul::SyncUpdater> updater(new zul::SyncUpdater);
    zul::refptr<GlobalSyncable> clock(new GlobalSyncable);
    EXPECT_FALSE(clock->isPhaseStopped());
    updater->makeMaster(0, clock.get());
    clock->setSampleRate(48000.0);
    // The clock steps by the last block's length: 120 BPM, 12000 frames = 0.5 beat.
    updater->syncBlock(48000.0, 12000);
    EXPECT_EQ(clock->blockLength(), 12000.0);
    updater->syncBlock(48000.0, 12000);
    EXPECT_NEAR(updater->group(0).currentBeat(), 0.5, 1e-12);
    EXPECT_NEAR(updater->group(0).beatDifference(), 0.5, 1e-12);
    updater->syncBlock(48000.0, 12000);
    EXPECT_NEAR(clock->clock()->currentBeat(), 1.0, 1e-12);

    // Following a network master: its tempo is taken, its correction moves the beat and the
    // jump is told back to network sync once.
    zul::refptr<FollowingNetwork> network(new FollowingNetwork);
    clock->setNetworkSyncControl(network.get());
    EXPECT_TRUE(clock->isRemoteSourcePlaying());
    network->correction = 0.25;
    updater->syncBlock(48000.0, 12000);
    EXPECT_EQ(clock->tempo(), 126.0);
    EXPECT_EQ(updater->group(0).tempo(), 126.0);
    EXPECT_NEAR(network->lastBarPhase, 1.5, 1e-12);
    EXPECT_NEAR(clock->clock()->currentBeat(), 1.75, 1e-12);
    ASSERT_EQ(network->jumps.size(), 1u);
    EXPECT_NEAR(network->jumps[0], 0.0, 1e-12);
    network->following = false;
    EXPECT_FALSE(clock->isRemoteSourcePlaying());
}

TEST(GlobalSyncableTest, APhaseResetTellsTheFoldedJump)
{
    struct Row
    {
        double from, to, jump;
    } rows[] = {{3.9, 0.1, 0.2},  {0.1, 3.9, -0.2}, {0.0, 2.0, 2.0},
                {0.0, 3.0, -1.0}, {1.0, 1.0, 0.0},  {2.5, 0.0, 1.5}};
    for (const Row& row : rows)
        EXPECT_NEAR(GlobalSyncable::phaseJump(row.from, row.to), row.jump, 1e-12)
            << row.from << " -> " << row.to;

    zul::refptr<zul::SyncUpdater> updater(new zul::SyncUpdater);
    zul::refptr<GlobalSyncable> clock(new GlobalSyncable);
    zul::refptr<FollowingNetwork> network(new FollowingNetwork);
    network->following = false;
    clock->setNetworkSyncControl(network.get());
    updater->makeMaster(0, clock.get());
    clock->clock()->setCurrentBeat(3.9);
    clock->resetPhaseTo(0.1);
    updater->syncBlock(48000.0, 256);
    ASSERT_EQ(network->jumps.size(), 1u);
    EXPECT_NEAR(network->jumps[0], 0.2, 1e-12);
    EXPECT_NEAR(updater->group(0).currentBeat(), 0.1, 1e-12);
    EXPECT_FALSE(clock->isPhaseResetPending());
}

TEST(SyncSourceTest, OnlyZeroToFiveAreSources)
{
    for (int v = 0; v <= 5; ++v)
        EXPECT_EQ(int(SyncControlDefinitions::toSyncSource(v)), v);
    for (int v : {-1, 6, 7, 100}) {
        try {
            SyncControlDefinitions::toSyncSource(v);
            ADD_FAILURE() << v;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "tried to convert invalid int to SyncSource");
        }
    }
}

TEST(LoopFitTest, ALoopFitsAModeWhenItsLengthIsAWholeMultipleOfTheQuantum)
{
    struct Row
    {
        double length;
        int mode;
        bool fits;
    } rows[] = {{4.0, 0, true},  {8.0, 0, true},  {2.0, 0, false},        {2.0, 1, true},
                {0.5, 1, false}, {0.5, 2, true},  {4.0 + 1e-9, 0, false}, {16.0, 0, true},
                {3.0, 1, true},  {NAN, 0, false}, {4.0, 3, false}};
    for (const Row& row : rows)
        EXPECT_EQ(TrackDeckSyncControl::loopLengthFitsMode(row.length, row.mode), row.fits)
            << row.length << " mode " << row.mode;
}

} // namespace

// ---- Deck doubling within the unit ------------------------------------------------------------

namespace {

class DeckDoubleTest : public SyncControlTest
{
protected:
    DeckDoubleControl& doubling() const { return *didiro->deckDoubleControl; }
    bool flashed(int deck) const { return isOn(deckPath(deck, "RejectedContentFlash")); }
    void clearFlashes() const
    {
        setOn(deckPath(0, "RejectedContentFlash"), false);
        setOn(deckPath(1, "RejectedContentFlash"), false);
    }
};

TEST_F(DeckDoubleTest, PublishesOnePairPerOrderedPairThatStartsNothing)
{
    build();
    const auto pairs = doubling().pairProperties();
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_NE(map->findProperty("/Didiro/DeckDouble/CopyDeckFrom1To2"), nullptr);
    EXPECT_NE(map->findProperty("/Didiro/DeckDouble/CopyDeckFrom2To1"), nullptr);
    EXPECT_FALSE(isOn("/Didiro/DeckDouble/CopyDeckFrom1To2"));
    setOn("/Didiro/DeckDouble/CopyDeckFrom1To2", true);
    idle();
    EXPECT_TRUE(text(deckPath(1, "Track/TrackName")).isEmpty());
}

TEST_F(DeckDoubleTest, APlayingSyncedDeckIsDoubledWithItsTrackSpeedKeyLockSyncAndTransport)
{
    build();
    loadClicks(0);
    // Refusals first: an empty source (not ready) flashes the source and leaves the other deck.
    emit doubling().doubleDeck(1, 0);
    EXPECT_TRUE(flashed(1));
    EXPECT_FALSE(flashed(0));
    clearFlashes();
    // Out-of-range indices do nothing but warn.
    {
        qbtest::LogCapture log;
        emit doubling().doubleDeck(0, 7);
        EXPECT_FALSE(flashed(0));
        ASSERT_EQ(log.warnings().size(), 1);
        EXPECT_TRUE(
            log.warnings().at(0).contains(QStringLiteral("No doubling from deck 1 to deck 8")));
    }

    play(0);
    setUnnormalized(deckPath(0, "Speed"), 54.0f);
    setOn(deckPath(0, "Track/KeyLock"), true);
    press(deckPath(0, "Sync"));
    ASSERT_TRUE(deckSync(0)->isMaster());
    render(44100);

    emit doubling().doubleDeck(0, 1);
    EXPECT_FALSE(flashed(0));
    EXPECT_FALSE(flashed(1));
    EXPECT_EQ(integer(deckPath(1, "Track/TrackLoadSource")), DeckDoubleControl::kManualLoadSource);
    EXPECT_EQ(text(deckPath(1, "Track/TrackName")), text(deckPath(0, "Track/TrackName")));
    EXPECT_TRUE(isOn(deckPath(1, "Track/KeyLock")));
    EXPECT_NEAR(didiro->deckControls[1]->speedSliderControl()->speed(),
                didiro->deckControls[0]->speedSliderControl()->speed(), 1e-9);
    // The destination loads the track itself and plays on as the source does.
    ASSERT_TRUE(waitFor([&] {
        return isOn(deckPath(1, "Track/SongLoaded")) &&
               SyncControl::isDeckPlaying(didiro->deckControls[1].get());
    }));
    EXPECT_TRUE(SyncControl::isDeckPlaying(didiro->deckControls[0].get()));

    // An unsynced source turns a synced destination's sync off.
    zul::refptr<ITrackData> data = didiro->deckControls[1]->getTrackDeckControl()->trackData();
    if (auto* file = dynamic_cast<FileTrackData*>(data.get()))
        file->setAnalyzed(true);
    press(deckPath(1, "Sync"));
    ASSERT_TRUE(deckSync(1)->isSyncOn());
    press(deckPath(0, "UnSync"));
    ASSERT_FALSE(deckSync(0)->isSyncOn());
    emit doubling().doubleDeck(0, 1);
    EXPECT_FALSE(deckSync(1)->isSyncOn());
}

TEST_F(DeckDoubleTest, ASpeedBelowTheMinimumIsRaisedAndALockedPlayingDestinationIsRefused)
{
    Property* lock = nullptr;
    build();
    lock = map->getProperty("/Client/Preferences/Profile/Application/LockPlayingDeck");
    lock->set(State::makeStringList(1, 1, {QStringLiteral("Off"), QStringLiteral("On")}, false),
              true);
    // The control looks the preference up when it is built.
    didiro->deckDoubleControl = zul::refptr<DeckDoubleControl>(new DeckDoubleControl(
        didiro.get(), map.get(), didiro->syncControl.get(), didiro->deckControls));
    loadClicks(0);
    loadClicks(1);
    play(1);
    emit doubling().doubleDeck(0, 1);
    EXPECT_TRUE(flashed(1));
    EXPECT_FALSE(flashed(0));
    EXPECT_EQ(integer(deckPath(1, "Track/TrackLoadSource")), 0);

    lock->translatorAs<StringListTranslator>()->setIndex(0);
    didiro->deckControls[0]->speedSliderControl()->setSpeed(false, 0.001);
    emit doubling().doubleDeck(0, 1);
    EXPECT_NEAR(didiro->deckControls[1]->speedSliderControl()->speed(),
                DeckDoubleControl::kMinimumSpeed, 1e-12);
}

} // namespace
