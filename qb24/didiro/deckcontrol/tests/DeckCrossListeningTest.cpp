// Real decks (deck controls with their track deck controls, track decks and event queues) that
// listen to each other's queues once all exist and let go at the teardown, with a listener of
// their own among the deck's listeners; a table entry that is not a live deck is skipped with a
// warning. And the scratch control connected to a deck's content and back.
#include "didiro/BrellixTimer.h"
#include "didiro/deck/DummyScratchControlAudioInterface.h"
#include "didiro/deck/TrackDeck.h"
#include "didiro/deck/TrackDeckControl.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "didiro/deckparts/ScratchControl.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/OtherStackListener.h"
#include "didiro/mixer/MixerControl.h"
#include "didiro/trackdata/ITrackDataFactory.h"
#include "testsupport/LogCapture.h"

#include "DeckControlTestSupport.h"

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

class NoTrackData : public ITrackDataFactory
{
public:
    zul::refptr<ITrackData> createTrackData(const QString&) override { return nullptr; }
    bool writeAllPerformanceData() override { return true; }
};

// Records the queues it is connected to, in the order of the calls.
class RecordingListener : public OtherStackListener
{
public:
    RecordingListener(EventManager& own, int decks) : OtherStackListener(own, decks) {}
    void startListening(EventManager& q) override { calls.emplace_back("start", &q); }
    void startListeningToCompletions(EventManager& q) override
    {
        calls.emplace_back("startCompletions", &q);
    }
    void stopListening(EventManager& q) override { calls.emplace_back("stop", &q); }
    void stopListeningToCompletions(EventManager& q) override
    {
        calls.emplace_back("stopCompletions", &q);
    }
    std::vector<std::pair<std::string, EventManager*>> calls;
};

// A real deck with one more listener of other decks' queues.
class ListeningDeck : public DeckControl
{
public:
    using DeckControl::DeckControl;
    std::vector<OtherStackListener*> otherStackListeners() const override
    {
        std::vector<OtherStackListener*> listeners = DeckControl::otherStackListeners();
        if (listener)
            listeners.push_back(listener.get());
        return listeners;
    }
    EventManager& queue() { return getTrackDeckControl()->getTrackDeck()->eventManager(); }
    std::unique_ptr<RecordingListener> listener;
};

class DeckCrossListening : public deckcontroltest::MapFixture
{
protected:
    void build(int count)
    {
        setConfig("NumberOfDecks", std::to_string(count).c_str());
        timer = zul::refptr<BrellixTimer>(new BrellixTimer(map.get(), unsigned(count)));
        timer->setIdleThreadId(std::this_thread::get_id());
        mixer = zul::refptr<MixerControl>(new MixerControl(didiro.get(), map.get(), nullptr));
        didiro->addChild(mixer.get());
        for (int i = 0; i < count; ++i) {
            zul::refptr<ListeningDeck> deck(new ListeningDeck(
                zul::refptr<ITrackDataFactory>(new NoTrackData), nullptr, mixer.get(), nullptr,
                didiro.get(), i, map.get(), timer.get(), nullptr));
            deck->listener = std::make_unique<RecordingListener>(deck->queue(), count);
            didiro->addChild(deck.get());
            decks.push_back(deck);
            table.push_back(zul::refptr<DeckControl>(deck.get()));
        }
    }
    ~DeckCrossListening() override
    {
        for (const auto& deck : decks) {
            deck->stopListeningToOtherDecks();
            deck->listener.reset();
            didiro->removeChild(deck.get());
        }
    }
    // The queues a deck's listener was connected to with the given call, in order.
    std::vector<EventManager*> queues(int deck, const char* call) const
    {
        std::vector<EventManager*> result;
        for (const auto& c : decks[size_t(deck)]->listener->calls) {
            if (c.first == call)
                result.push_back(c.second);
        }
        return result;
    }

    zul::refptr<BrellixTimer> timer;
    zul::refptr<MixerControl> mixer;
    std::vector<zul::refptr<ListeningDeck>> decks;
    std::vector<zul::refptr<DeckControl>> table;
};

} // namespace

class DeckCountCrossListening : public DeckCrossListening, public ::testing::WithParamInterface<int>
{
};

TEST_P(DeckCountCrossListening, EveryDeckListensToEveryOtherDecksQueueAndNotToItsOwn)
{
    const int count = GetParam();
    build(count);
    for (const auto& deck : decks)
        deck->listenToOtherDecks(table);
    for (int i = 0; i < count; ++i) {
        std::vector<EventManager*> expected;
        for (int j = 0; j < count; ++j) {
            if (j != i)
                expected.push_back(&decks[size_t(j)]->queue());
        }
        EXPECT_EQ(queues(i, "start"), expected);
        EXPECT_EQ(queues(i, "startCompletions"), expected);
        // Dispatch handlers first, then completion handlers, for each queue.
        const auto& calls = decks[size_t(i)]->listener->calls;
        ASSERT_EQ(calls.size(), 2 * expected.size());
        EXPECT_EQ(calls[0].first, "start");
        EXPECT_EQ(calls[1].first, "startCompletions");
        EXPECT_EQ(calls[0].second, calls[1].second);
    }
    // The teardown undoes exactly those connections.
    for (const auto& deck : decks)
        deck->stopListeningToOtherDecks();
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(queues(i, "stop"), queues(i, "start"));
        EXPECT_EQ(queues(i, "stopCompletions"), queues(i, "start"));
        EXPECT_TRUE(decks[size_t(i)]->listenedDecks().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(TwoAndFourDecks, DeckCountCrossListening, ::testing::Values(2, 4));

TEST_F(DeckCrossListening, AnEntryThatIsNoLiveDeckIsSkippedWithAWarning)
{
    build(2);
    qbtest::LogCapture log;
    decks[0]->listenToOtherDecks({table[0], zul::refptr<DeckControl>()});
    EXPECT_TRUE(log.containsWarning(QStringLiteral("cannot listen to deck 2")));
    EXPECT_TRUE(decks[0]->listener->calls.empty());
    // A table shorter than the number of decks: the missing entry counts as empty.
    log.clear();
    decks[1]->listenToOtherDecks({table[0]});
    EXPECT_EQ(queues(1, "start"), std::vector<EventManager*>{&decks[0]->queue()});
    EXPECT_FALSE(log.containsWarning(QStringLiteral("cannot listen")));
}

namespace {

// A content whose scratch interface calls are counted.
class CountingContent : public ScratchReceiver, public zul::refcounted
{
public:
    void nudgeStart() override {}
    void nudgeStop() override {}
    void startMovePaused() override {}
    void stopMovePaused() override {}
    void scratchStart() override {}
    void scratchStop() override {}
    void rampUpStart() override {}
    void rampUpStop() override {}
    void rampDownStart() override {}
    void rampDownStop() override {}
    void setScratchInterface(ScratchControlAudioInterface* scratchInterface) override
    {
        given.push_back(scratchInterface);
    }
    ScratchControlAudioInterface* defaultScratchInterface() override { return &placeholder; }

    DummyScratchControlAudioInterface placeholder;
    std::vector<ScratchControlAudioInterface*> given;
};

} // namespace

TEST_F(DeckCrossListening, TheScratchControlActsOnTheDecksCurrentContent)
{
    build(1);
    ListeningDeck& deck = *decks[0];
    zul::refptr<ScratchControl> scratch = deck.scratchControl();
    zul::refptr<TrackDeckControl> track = deck.getTrackDeckControl();
    ASSERT_TRUE(scratch && track);
    // Built connected: the track deck plays through the scratch control.
    EXPECT_EQ(scratch->content().get(), static_cast<ScratchReceiver*>(track.get()));
    EXPECT_EQ(track->scratchAudioInterface(),
              static_cast<ScratchControlAudioInterface*>(scratch.get()));

    // Another content: the track deck gets its own placeholder back.
    zul::refptr<CountingContent> other(new CountingContent);
    scratch->setContent(zul::refptr<ScratchReceiver>(other.get()));
    EXPECT_EQ(track->scratchAudioInterface(), track->defaultScratchInterface());
    EXPECT_NE(track->defaultScratchInterface(), nullptr);
    ASSERT_EQ(other->given.size(), 1u);
    EXPECT_EQ(other->given[0], static_cast<ScratchControlAudioInterface*>(scratch.get()));
    // The same content again calls nothing.
    scratch->setContent(zul::refptr<ScratchReceiver>(other.get()));
    EXPECT_EQ(other->given.size(), 1u);
    // None: the content gets its own default interface back and the control has no content.
    scratch->setContent(zul::refptr<ScratchReceiver>());
    ASSERT_EQ(other->given.size(), 2u);
    EXPECT_EQ(other->given[1], &other->placeholder);
    EXPECT_FALSE(scratch->content());
    // Connected again to the deck.
    scratch->setContent(zul::refptr<ScratchReceiver>(track.get()));
    EXPECT_EQ(track->scratchAudioInterface(),
              static_cast<ScratchControlAudioInterface*>(scratch.get()));
}
