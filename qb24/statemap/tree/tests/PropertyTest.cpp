// Properties: translator installation by kind, observers, filters, meta requests, the silent
// state-document mode, idle-thread notification and use from several threads.
#include "TreeCoreTestSupport.h"

#include "statemap/tree/Property.h"
#include "statemap/tree/SimpleFilter.h"
#include "statemap/tree/StateMap.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace treecore_test {

namespace {

class PropertyFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        factory = new TestFactory;
        map = new StateMap(factory.get());
        map->setIdleThread(QThread::currentThreadId());
        observer = new RecordingObserver;
    }

    Property* property(const char* path) { return map->getProperty(path); }

    zul::refptr<TestFactory> factory;
    zul::refptr<StateMap> map;
    zul::refptr<RecordingObserver> observer;
};

// A filter that records what it is asked and answers from a flag.
class RecordingFilter : public Property::Filter
{
public:
    explicit RecordingFilter(bool answer) : m_answer(answer) {}
    bool checkStateOperation(StateChannel::MessageType type, const State& state) override
    {
        asked.push_back({type, state.type()});
        return m_answer;
    }
    std::vector<std::pair<StateChannel::MessageType, int32_t>> asked;

private:
    bool m_answer;
};

// A state document stand-in that holds nothing.
class EmptyDocument : public StateDeSerializerBase
{
public:
    bool restoreOnCreate(const std::string&, const State&) override { return false; }
    bool loadNode(StateNode*, int, StateLoadProgress*, bool) override { return false; }
};

} // namespace

TEST_F(PropertyFixture, NewPropertyHasNoKind)
{
    Property* p = property("/Didiro/Deck1/Play");
    EXPECT_EQ(p->getType(), -1);
    EXPECT_FALSE(p->getState().isValid());
    EXPECT_FALSE(p->translator());
    EXPECT_EQ(p->getPath(), "/Didiro/Deck1/Play");
    EXPECT_EQ(p->metaRecord().type(), -10);
    EXPECT_EQ(p->metaRecord().size(), 12);
    EXPECT_EQ(p->filterCount(), 0);
    EXPECT_EQ(p, property("/Didiro/Deck1/Play"));
}

TEST_F(PropertyFixture, FirstStateInstallsTranslatorThenTellsObservers)
{
    Property* p = property("/A");
    p->addObserver(observer.get());
    EXPECT_TRUE(observer->events().empty()); // nothing to report yet

    p->set(State::makeInteger(0, 10), true);
    ASSERT_TRUE(p->translatorAs<IntegerKind>());
    EXPECT_EQ(p->getType(), 10);
    const auto events = observer->events();
    ASSERT_EQ(observer->kinds(), (std::vector<std::string>{"translator", "state"}));
    EXPECT_EQ(events[0].translator, p->translator().get());
    EXPECT_EQ(events[0].type, 10); // the new translator already holds the value

    // Within the kind: the same translator, one state call.
    Translator* first = p->translator().get();
    observer->clear();
    p->set(State::createIntegerWithValue(4, 0, 10), true);
    EXPECT_EQ(p->translator().get(), first);
    EXPECT_EQ(observer->kinds(), std::vector<std::string>{"state"});
    EXPECT_EQ(integerValue(p->getState()), 4);

    // Another kind replaces the translator.
    observer->clear();
    p->set(State::createEmptyString(), true);
    EXPECT_FALSE(p->translatorAs<IntegerKind>());
    EXPECT_EQ(p->getType(), 8);
    EXPECT_EQ(observer->kinds(), (std::vector<std::string>{"translator", "state"}));
}

TEST_F(PropertyFixture, NonImmediateSetOnlyAlignsTheKind)
{
    Property* p = property("/A");
    p->addObserver(observer.get());
    p->set(State::makeInteger(0, 10), false);
    EXPECT_EQ(p->getType(), 10);
    EXPECT_EQ(observer->kinds(), std::vector<std::string>{"translator"});

    observer->clear();
    p->set(State::createIntegerWithValue(3, 0, 10), false); // same kind: nothing at all
    EXPECT_TRUE(observer->events().empty());
    EXPECT_EQ(integerValue(p->getState()), 0);
}

TEST_F(PropertyFixture, KindWithoutTranslatorLeavesPropertyEmpty)
{
    LogCapture log;
    Property* p = property("/A");
    p->set(State::makeInteger(0, 1), true);
    p->addObserver(observer.get());
    observer->clear();
    State odd(22);
    p->set(odd, true);
    EXPECT_EQ(p->getType(), -1);
    EXPECT_TRUE(
        log.contains(QtWarningMsg,
                     "virtual void Property::notify(const State&, int) no valid Translator found"));
    ASSERT_EQ(observer->kinds(), (std::vector<std::string>{"translator", "state"}));
    EXPECT_EQ(observer->events()[0].translator, nullptr);
}

TEST_F(PropertyFixture, TranslatorIsNotCreatedOffTheIdleThread)
{
    LogCapture log;
    Property* p = property("/Didiro/Deck1/Level");
    p->addObserver(observer.get());
    std::thread([&] { p->set(State::makeInteger(0, 10), true); }).join();

    EXPECT_EQ(p->getType(), -1);
    EXPECT_FALSE(p->translator());
    EXPECT_EQ(factory->created.load(), 0);
    EXPECT_TRUE(log.contains(QtCriticalMsg,
                             "The Property (/Didiro/Deck1/Level) tries to create a new Translator "
                             "in a different Thread than the idle Thread!!!"));
    EXPECT_TRUE(log.contains(QtWarningMsg, "no valid Translator found"));
    ASSERT_FALSE(observer->events().empty());
    EXPECT_EQ(observer->events()[0].kind, "translator");
    EXPECT_EQ(observer->events()[0].translator, nullptr);

    // Values within an existing kind may be set from any thread.
    p->set(State::makeInteger(0, 10), true);
    std::thread([&] { p->set(State::createIntegerWithValue(6, 0, 10), true); }).join();
    EXPECT_EQ(integerValue(p->getState()), 6);
}

TEST_F(PropertyFixture, ObserverAddedLaterHearsCurrentValueOnce)
{
    Property* p = property("/A");
    p->set(State::makeInteger(0, 10), true);
    p->addObserver(observer.get());
    p->addObserver(observer.get());
    EXPECT_EQ(observer->kinds(), (std::vector<std::string>{"translator", "state"}));
    EXPECT_EQ(p->observerEntries(), 1);
    ASSERT_EQ(observer->observedProperties().size(), 1u);

    observer->clear();
    p->set(State::createIntegerWithValue(1, 0, 10), true);
    EXPECT_EQ(observer->kinds().size(), 1u);

    p->removeObserver(observer.get());
    EXPECT_EQ(p->observerEntries(), 0);
    EXPECT_TRUE(observer->observedProperties().empty());
    observer->clear();
    p->set(State::createIntegerWithValue(2, 0, 10), true);
    EXPECT_TRUE(observer->events().empty());
}

TEST_F(PropertyFixture, DestroyedObserverLeavesItsProperties)
{
    Property* a = property("/A");
    Property* b = property("/B");
    {
        zul::refptr<RecordingObserver> temporary(new RecordingObserver);
        a->addObserver(temporary.get());
        b->addObserver(temporary.get());
        EXPECT_EQ(a->observerEntries(), 1);
    }
    EXPECT_EQ(a->observerEntries(), 0);
    EXPECT_EQ(b->observerEntries(), 0);
    a->set(State::makeInteger(0, 1), true); // nobody left to call
}

TEST_F(PropertyFixture, ObserverHearsBeforeTheQtSignal)
{
    Property* p = property("/A");
    p->set(State::makeInteger(0, 10), true);
    std::vector<std::string> order;
    struct OrderObserver : RecordingObserver
    {
        std::vector<std::string>* order = nullptr;
        void stateChanged(Property*) override { order->push_back("observer"); }
    };
    zul::refptr<OrderObserver> o(new OrderObserver);
    o->order = &order;
    p->addObserver(o.get());
    order.clear();
    QObject::connect(p->translator().get(), &Translator::stateChanged,
                     [&] { order.push_back("signal"); });
    p->set(State::createIntegerWithValue(5, 0, 10), true);
    EXPECT_EQ(order, (std::vector<std::string>{"observer", "signal"}));

    map->setTranslatorSignals(false);
    order.clear();
    p->set(State::createIntegerWithValue(6, 0, 10), true);
    EXPECT_EQ(order, std::vector<std::string>{"observer"});
}

TEST_F(PropertyFixture, RefusingFilterKeepsValueAndSignalsRejection)
{
    Property* p = property("/A");
    p->set(State::createIntegerWithValue(1, 0, 10), true);
    zul::refptr<SimpleFilter> refuse(new SimpleFilter(false));
    p->addFilter(refuse.get());
    EXPECT_EQ(p->filterCount(), 1);
    QSignalSpy rejected(p->translator().get(), &Translator::stateRejected);

    EXPECT_FALSE(p->requestState(State::createIntegerWithValue(5, 0, 10), true));
    EXPECT_EQ(integerValue(p->getState()), 1);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_FALSE(p->requestChange(makeSetValueRequest(7), true));
    EXPECT_EQ(integerValue(p->getState()), 1);
    EXPECT_EQ(rejected.count(), 2);

    map->setTranslatorSignals(false);
    EXPECT_FALSE(p->setState(State::createIntegerWithValue(5, 0, 10)));
    EXPECT_EQ(rejected.count(), 2);

    // A released filter drops out by itself; the meta count stays until removeFilter.
    refuse.reset();
    EXPECT_TRUE(p->setState(State::createIntegerWithValue(5, 0, 10)));
    EXPECT_EQ(integerValue(p->getState()), 5);
    EXPECT_EQ(p->filterCount(), 1);
}

TEST_F(PropertyFixture, FiltersRunInOrderAndSeeRequestThenSet)
{
    Property* p = property("/A");
    p->set(State::makeInteger(0, 100), true);
    zul::refptr<RecordingFilter> first(new RecordingFilter(true));
    zul::refptr<RecordingFilter> second(new RecordingFilter(true));
    p->addFilter(first.get());
    p->addFilter(second.get());
    p->addFilter(first.get()); // once only
    EXPECT_EQ(p->filterEntries(), 2);
    EXPECT_EQ(p->filterCount(), 2);

    EXPECT_TRUE(p->requestChange(makeSetValueRequest(42), true));
    EXPECT_EQ(integerValue(p->getState()), 42);
    using Asked = std::vector<std::pair<StateChannel::MessageType, int32_t>>;
    EXPECT_EQ(first->asked,
              (Asked{{StateChannel::Request, kSetValueRequest}, {StateChannel::Set, 10}}));
    EXPECT_EQ(second->asked, first->asked);

    zul::refptr<RecordingFilter> refusing(new RecordingFilter(false));
    zul::refptr<RecordingFilter> last(new RecordingFilter(true));
    p->removeFilter(second.get());
    p->addFilter(refusing.get());
    p->addFilter(last.get());
    EXPECT_EQ(p->filterCount(), 3);
    EXPECT_FALSE(p->setState(State::createIntegerWithValue(1, 0, 100)));
    EXPECT_TRUE(last->asked.empty());
    EXPECT_EQ(second->asked.size(), 2u); // removed: not asked again
}

TEST_F(PropertyFixture, RequestWithoutTranslatorIsRejected)
{
    Property* p = property("/A");
    EXPECT_FALSE(p->requestChange(makeSetValueRequest(1), true));
    EXPECT_EQ(p->getType(), -1);
}

TEST_F(PropertyFixture, MetaRequestsTouchOnlyTheMetaRecord)
{
    Property* p = property("/A");
    p->set(State::makeInteger(0, 10), true);
    p->addObserver(observer.get());
    observer->clear();

    struct Case
    {
        State request;
        int32_t filterCount;
        bool listed;
        bool second;
    };
    auto delta = [](int32_t d) {
        uint8_t* b = nullptr;
        State s(4001, 4, b);
        std::memcpy(b, &d, 4);
        return s;
    };
    auto flags = [](uint8_t listed, uint8_t second) {
        uint8_t* b = nullptr;
        State s(4002, 2, b);
        b[0] = listed;
        b[1] = second;
        return s;
    };
    const Case steps[] = {
        {delta(+1), 1, false, false},  {delta(-1), 0, false, false}, {flags(1, 0), 0, true, false},
        {flags(0, 1), 0, false, true}, {delta(+3), 3, false, true},
    };
    for (const Case& step : steps) {
        EXPECT_TRUE(p->requestChange(step.request, false));
        EXPECT_EQ(p->filterCount(), step.filterCount);
        EXPECT_EQ(p->isListed(), step.listed);
        EXPECT_EQ(p->secondAttribute(), step.second);
    }
    EXPECT_TRUE(observer->events().empty());
    EXPECT_EQ(p->getType(), 10);
}

TEST_F(PropertyFixture, StateDocumentSilencesNotifications)
{
    Property* p = property("/A");
    p->set(State::makeInteger(0, 10), true);
    p->addObserver(observer.get());
    observer->clear();
    QSignalSpy changed(p->translator().get(), &Translator::stateChanged);

    map->setDeSerializer(zul::refptr<StateDeSerializerBase>(new EmptyDocument));
    p->set(State::createIntegerWithValue(9, 0, 10), true);
    EXPECT_EQ(integerValue(p->getState()), 9);
    EXPECT_TRUE(observer->events().empty());
    EXPECT_EQ(changed.count(), 0);

    map->setDeSerializer(zul::refptr<StateDeSerializerBase>());
    p->set(State::createIntegerWithValue(8, 0, 10), true);
    EXPECT_EQ(observer->kinds(), std::vector<std::string>{"state"});
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(PropertyFixture, IdleThreadNotificationIsQueuedPerChange)
{
    Property* p = property("/Didiro/Deck1/Position");
    p->set(State::makeInteger(0, 100), true);
    p->setNotifyOnIdleThread(true);
    p->addObserver(observer.get());
    observer->clear();

    std::thread audio([&] {
        p->set(State::createIntegerWithValue(1, 0, 100), true);
        p->set(State::createIntegerWithValue(2, 0, 100), true);
    });
    audio.join();
    EXPECT_TRUE(observer->events().empty());
    EXPECT_EQ(map->deferredCount(), 2u);
    EXPECT_EQ(integerValue(p->getState()), 2);

    EXPECT_EQ(map->processDeferredNotifications(), 2);
    const auto events = observer->events();
    ASSERT_EQ(events.size(), 2u);
    for (const auto& e : events) {
        EXPECT_EQ(e.kind, "state");
        EXPECT_EQ(e.thread, QThread::currentThreadId());
    }
    EXPECT_EQ(map->processDeferredNotifications(), 0);

    // Changed on the idle thread itself: told at once.
    observer->clear();
    p->set(State::createIntegerWithValue(3, 0, 100), true);
    EXPECT_EQ(observer->kinds(), std::vector<std::string>{"state"});
    EXPECT_EQ(map->deferredCount(), 0u);
}

TEST_F(PropertyFixture, ValuesAndKindsChangeSafelyUnderConcurrentReaders)
{
    // One thread flips the kind (idle thread), others set values within the kind and read; every
    // read sees a whole state of one kind. Sets of a kind off the idle thread are refused loudly.
    LogCapture log;
    Property* p = property("/A");
    p->set(State::makeInteger(0, 1000), true);
    p->addObserver(observer.get());
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            int i = 0;
            while (!stop.load()) {
                if (t == 0) {
                    p->set(State::createIntegerWithValue(i++ % 1000, 0, 1000), true);
                } else {
                    const State s = p->getState();
                    zul::refptr<Translator> tr = p->translator();
                    if (!(s.type() == -1 || (s.type() == 10 && s.size() == 48) ||
                          (s.type() == 8 && s.size() == 2)))
                        torn.fetch_add(1);
                    (void)tr;
                }
            }
        });
    }
    for (int round = 0; round < 300; ++round)
        p->set(round % 2 ? State::makeInteger(0, 1000) : State::createEmptyString(), true);
    stop = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace treecore_test
