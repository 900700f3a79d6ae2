// The didiro's sync groups (double-buffered membership, the per-block clock and the members'
// sync calls), the silence test of a block and the silence control, and the beat keeper's
// published beat numbers, on real objects and a real property tree.
#include "didiro/SyncInfo.h"
#include "didiro/Syncable.h"
#include "didiro/core/BeatKeeperControl.h"
#include "didiro/core/SilenceControl.h"
#include "didiro/core/SilentBuffer.h"
#include "didiro/core/SyncUpdater.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/State.h"

#include <gtest/gtest.h>

#include <QThread>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A sync participant that records its calls; as master it reports its own tempo and beat.
class TestSyncable : public zul::Syncable, public zul::refcounted
{
public:
    TestSyncable(double tempo, double beat) : m_tempo(tempo), m_beat(beat)
    {
        setPhaseStopped(false);
    }
    double tempo() const override { return m_tempo; }
    void sync(const zul::refptr<zul::SyncInfo>& info, bool isMaster, uint32_t) override
    {
        syncs.push_back({info->currentBeat(), isMaster});
    }
    void postSync(const zul::refptr<zul::SyncInfo>&, bool, uint32_t) override { ++postSyncs; }
    void provideSyncInfo(const zul::refptr<zul::SyncInfo>& info) override
    {
        info->tempo = m_tempo;
        info->setCurrentBeat(m_beat);
    }
    void resetPhaseTo(double beat) override { resets.push_back(beat); }

    struct Call
    {
        double beat;
        bool isMaster;
    };
    std::vector<Call> syncs;
    int postSyncs = 0;
    std::vector<double> resets;

private:
    double m_tempo;
    double m_beat;
};

bool contains(const std::vector<zul::refptr<zul::Syncable>>& list, const zul::Syncable* s)
{
    for (const auto& entry : list) {
        if (entry.get() == s)
            return true;
    }
    return false;
}

TEST(SyncUpdaterTest, GroupWithoutMasterAdvancesByItsTempo)
{
    zul::refptr<zul::SyncUpdater> updater(new zul::SyncUpdater);
    for (int g = 0; g < zul::SyncUpdater::GroupCount; ++g) {
        EXPECT_FALSE(updater->group(g).hasMaster());
        EXPECT_EQ(updater->group(g).tempo(), 120.0);
    }
    // 120 BPM: one second at 44100 Hz is two beats.
    updater->syncBlock(44100.0, 44100);
    updater->syncBlock(44100.0, 22050);
    EXPECT_NEAR(updater->group(5).currentBeat(), 3.0, 1e-9);
    EXPECT_NEAR(updater->group(5).beatDifference(), 1.0, 1e-9);
}

TEST(SyncUpdaterTest, MasterLeadsItsGroupAndEveryMemberIsSyncedBeforeAndAfterTheMixer)
{
    zul::refptr<zul::SyncUpdater> updater(new zul::SyncUpdater);
    zul::refptr<TestSyncable> master(new TestSyncable(100.0, 7.0));
    zul::refptr<TestSyncable> member(new TestSyncable(90.0, 1.0));
    updater->makeMaster(3, master.get());
    updater->joinGroup(3, member.get());
    EXPECT_TRUE(updater->group(3).hasMaster());
    EXPECT_EQ(master->syncGroup().get(), updater->group(3).syncGroup());

    updater->syncBlock(44100.0, 256);
    EXPECT_EQ(updater->group(3).tempo(), 100.0);
    EXPECT_EQ(updater->group(3).currentBeat(), 7.0);
    ASSERT_EQ(master->syncs.size(), 1u);
    EXPECT_TRUE(master->syncs[0].isMaster);
    EXPECT_EQ(master->syncs[0].beat, 7.0);
    ASSERT_EQ(member->syncs.size(), 1u);
    EXPECT_FALSE(member->syncs[0].isMaster);
    updater->syncBlockDone(256);
    EXPECT_EQ(master->postSyncs, 1);
    EXPECT_EQ(member->postSyncs, 1);

    // A phase reset asked for through the group reaches its master once.
    member->requestPhaseReset(2.5);
    updater->syncBlock(44100.0, 256);
    updater->syncBlock(44100.0, 256);
    EXPECT_EQ(master->resets, std::vector<double>{2.5});

    // A master whose phase stopped lets the group run on its tempo.
    master->setPhaseStopped(true);
    updater->syncBlock(44100.0, 44100);
    EXPECT_NEAR(updater->group(3).currentBeat(), 7.0 + 100.0 / 60.0, 1e-9);
}

TEST(SyncUpdaterTest, MakeMasterMovesTheSyncableIntoOneGroupOnly)
{
    zul::refptr<zul::SyncUpdater> updater(new zul::SyncUpdater);
    zul::refptr<TestSyncable> s(new TestSyncable(120.0, 0.0));
    updater->makeMaster(0, s.get());
    updater->joinGroup(3, s.get()); // keeps it master of group 0? no: joinGroup drops it there
    EXPECT_FALSE(updater->group(0).hasMaster());
    updater->makeMaster(0, s.get());
    updater->group(3).addMember(s.get());
    updater->makeMaster(3, s.get());
    EXPECT_FALSE(updater->group(0).hasMaster());
    EXPECT_FALSE(contains(updater->group(0).members(), s.get()));
    EXPECT_EQ(updater->group(3).master().get(), s.get());
    EXPECT_EQ(updater->group(3).members().size(), 1u);
    // joinGroup keeps the syncable as master of the group it joins.
    updater->joinGroup(3, s.get());
    EXPECT_EQ(updater->group(3).master().get(), s.get());
    // Releasing a syncable that is not the master changes nothing.
    zul::refptr<TestSyncable> other(new TestSyncable(120.0, 0.0));
    updater->releaseMaster(3, other.get());
    EXPECT_TRUE(updater->group(3).hasMaster());
    updater->releaseMaster(3, s.get());
    EXPECT_FALSE(updater->group(3).hasMaster());
    EXPECT_TRUE(contains(updater->group(3).members(), s.get()));
}

TEST(SyncUpdaterTest, ReaderSeesWritesOnlyAtItsNextReadAndNeverAHalfChangedCopy)
{
    zul::refptr<zul::SyncUpdater> updater(new zul::SyncUpdater);
    zul::SyncUpdater::Group& group = updater->group(7);
    zul::refptr<TestSyncable> a(new TestSyncable(120.0, 0.0));
    zul::refptr<TestSyncable> b(new TestSyncable(120.0, 0.0));
    // Two writes before a read: the reader sees both at once.
    group.addMember(a.get());
    group.addMember(b.get());
    const zul::SyncUpdater::GroupCopy& first = group.read();
    EXPECT_EQ(first.members.size(), 2u);
    // A write after the read goes to the other copy: the reader's copy stays as it was.
    group.removeMember(a.get());
    EXPECT_EQ(first.members.size(), 2u);
    const zul::SyncUpdater::GroupCopy& second = group.read();
    EXPECT_NE(&first, &second);
    ASSERT_EQ(second.members.size(), 1u);
    EXPECT_EQ(second.members[0].get(), b.get());
    // Nothing new: the reader keeps its copy.
    EXPECT_EQ(&group.read(), &second);
    // The master comes first in the member list.
    group.addMember(a.get());
    group.assignMaster(b.get());
    const zul::SyncUpdater::GroupCopy& third = group.read();
    ASSERT_EQ(third.members.size(), 2u);
    EXPECT_EQ(third.members[0].get(), b.get());
}

TEST(SyncUpdaterTest, ClockThatCannotAdvanceIsCountedNotThrown)
{
    zul::refptr<zul::SyncUpdater> updater(new zul::SyncUpdater);
    updater->group(2).read().syncInfo->tempo = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NO_THROW(updater->syncBlock(44100.0, 256));
    EXPECT_EQ(updater->takeFailedBlocks(), 1u);
    EXPECT_EQ(updater->takeFailedBlocks(), 0u);
    EXPECT_NEAR(updater->group(3).currentBeat(), 256.0 * 2.0 / 44100.0, 1e-12);
}

struct SilenceCase
{
    const char* name;
    float left;
    float right;
    bool silent;
};

TEST(SilentBufferTest, EverySampleAtOrBelowTheThreshold)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SilenceCase cases[] = {{"zero", 0.0f, 0.0f, true},
                                 {"at threshold", 0.001f, -0.001f, true},
                                 {"left above", 0.0011f, 0.0f, false},
                                 {"right below zero", 0.0f, -0.5f, false},
                                 {"not a number", nan, 0.0f, false}};
    for (const SilenceCase& c : cases) {
        std::vector<float> left(64, 0.0f), right(64, 0.0f);
        left[40] = c.left;
        right[63] = c.right;
        float* pair[2] = {left.data(), right.data()};
        EXPECT_EQ(isSilentBuffer(pair, 64, 0.001f), c.silent) << c.name;
    }
    EXPECT_TRUE(isSilentBuffer(nullptr, 64, 0.001f));
    std::vector<float> loud(8, 1.0f);
    float* missingLeft[2] = {nullptr, loud.data()};
    EXPECT_FALSE(isSilentBuffer(missingLeft, 8, 0.001f));
    EXPECT_TRUE(isSilentBuffer(missingLeft, 0, 0.001f));
}

class TreeTest : public ::testing::Test
{
protected:
    TreeTest() : factory(new BrellixTranslatorFactory), map(new BrellixStateMap(factory.get()))
    {
        map->setIdleThread(QThread::currentThreadId());
        map->getProperty("/Configuration/NumberOfDecks")->setState(State::makeString("2"));
    }
    Property* property(const std::string& path) { return map->getProperty(path); }
    void setSwitch(const std::string& path, bool on)
    {
        Property* p = property(path);
        if (!p->translatorAs<TwoStateTranslator>())
            p->setState(State::makeTwoState(false, false, "Off", "On", false));
        p->translatorAs<TwoStateTranslator>()->setState(on);
    }
    int integer(const std::string& path)
    {
        auto t = property(path)->translatorAs<IntegerTranslator>();
        return t ? t->unnormalizedValue() : -9999;
    }

    zul::refptr<TranslatorFactory> factory;
    zul::refptr<StateMap> map;
};

TEST_F(TreeTest, SilenceControlKnowsWhetherAnyDeckPlays)
{
    // Deck 2's play state has no value yet: it does not count.
    setSwitch("/Didiro/Deck1/PlayState", false);
    zul::refptr<SilenceControl> silence(new SilenceControl(map.get(), 2));
    EXPECT_FALSE(silence->anyPlaying());
    EXPECT_TRUE(silence->isSilent());
    EXPECT_EQ(silence->silentProperty().get(), property("/Didiro/Silent"));
    setSwitch("/Didiro/Deck2/PlayState", true);
    EXPECT_TRUE(silence->anyPlaying());
    setSwitch("/Didiro/Deck1/PlayState", true);
    setSwitch("/Didiro/Deck2/PlayState", false);
    EXPECT_TRUE(silence->anyPlaying());
    setSwitch("/Didiro/Deck1/PlayState", false);
    EXPECT_FALSE(silence->anyPlaying());
    silence.reset();
    // Gone: changes no longer reach it.
    setSwitch("/Didiro/Deck1/PlayState", true);
}

TEST(BeatKeeperTest, BeatNumberIsTheBarPositionOfTheBeat)
{
    const std::pair<double, int> cases[] = {{5.3, 1},  {-0.5, 3}, {0.0, 0},
                                            {3.99, 3}, {-4.0, 0}, {std::nan(""), 3}};
    for (const auto& c : cases)
        EXPECT_EQ(BeatKeeperControl::beatNumberOf(c.first), c.second) << c.first;
}

TEST_F(TreeTest, BeatKeeperPublishesAnalysedDecksAndTheMaster)
{
    for (const char* deck : {"/Didiro/Deck1", "/Didiro/Deck2"}) {
        property(std::string(deck) + "/BeatNumber")
            ->setState(State::createIntegerWithValue(0, -1, 3));
        setSwitch(std::string(deck) + "/OnBeatWithOtherDecks", true);
        setSwitch(std::string(deck) + "/Track/SongAnalyzed", false);
    }
    zul::refptr<RefcountedStateNode> didiro(new RefcountedStateNode(nullptr, "Didiro", map.get()));
    zul::refptr<BeatKeeperControl> keeper(
        new BeatKeeperControl(didiro.get(), map.get(), {}, nullptr));
    setSwitch("/Didiro/Deck1/Track/SongAnalyzed", true);
    keeper->recordDeckBeat(0, 5.3);
    keeper->recordDeckBeat(1, 6.0);
    keeper->publish(false);
    EXPECT_EQ(integer("/Didiro/Deck1/BeatNumber"), 1);
    // Not analysed: beat number 3.
    EXPECT_EQ(integer("/Didiro/Deck2/BeatNumber"), 3);
    EXPECT_EQ(integer("/Didiro/BeatKeeper/SyncBeatNumber"), 3);
    EXPECT_FALSE(property("/Didiro/Deck1/OnBeatWithOtherDecks")
                     ->translatorAs<TwoStateTranslator>()
                     ->state());
    // A running master: its bar position. A deck whose fraction is at most 0.0002 beats below
    // the master's, or above it, shows the master's fraction; one further behind shows its own.
    keeper->recordMasterBeat(10.5);
    keeper->recordDeckBeat(0, 7.4999);
    keeper->publish(true);
    EXPECT_EQ(integer("/Didiro/BeatKeeper/SyncBeatNumber"), 2);
    EXPECT_DOUBLE_EQ(keeper->shownDeckBeat(0), 7.5);
    EXPECT_EQ(integer("/Didiro/Deck1/BeatNumber"), 3);
    keeper->recordDeckBeat(0, 8.9);
    keeper->publish(true);
    EXPECT_DOUBLE_EQ(keeper->shownDeckBeat(0), 8.5);
    EXPECT_EQ(integer("/Didiro/Deck1/BeatNumber"), 0);
    keeper->recordDeckBeat(0, 9.2);
    keeper->publish(true);
    EXPECT_DOUBLE_EQ(keeper->shownDeckBeat(0), 9.2);
    EXPECT_EQ(integer("/Didiro/Deck1/BeatNumber"), 1);
}

} // namespace
