// The translator base: its state slot and lock, the diagnostic text, the base request handling and
// the hooks that reach the state map.
#include "TreeCoreTestSupport.h"

#include "statemap/tree/StateMap.h"
#include "statemap/tree/Translator.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace treecore_test {

namespace {

class TranslatorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        factory = new TestFactory;
        map = new StateMap(factory.get());
        map->setIdleThread(QThread::currentThreadId());
    }
    zul::refptr<TestFactory> factory;
    zul::refptr<StateMap> map;
};

} // namespace

TEST_F(TranslatorFixture, NewTranslatorHasNoState)
{
    zul::refptr<PlainKind> t(new PlainKind(nullptr));
    EXPECT_EQ(t->getType(), -1);
    EXPECT_FALSE(t->getState().isValid());
    EXPECT_EQ(t->parent(), nullptr);
    EXPECT_FALSE(t->owner());
    EXPECT_EQ(t->valueOf(), QStringLiteral("State:\n\tType: -1\n\tSize: 0"));
    // Without owner the routes and hooks do nothing.
    QSignalSpy changed(t.get(), &Translator::stateChanged);
    t->setWholeState(State::makeInteger(0, 1));
    t->onStateChanged();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(t->getType(), -1);
}

TEST_F(TranslatorFixture, DiagnosticTextIsReachableFromQt)
{
    Property* p = map->getProperty("/I");
    p->set(State::makeInteger(0, 10), true);
    zul::refptr<Translator> t = p->translator();
    QString text;
    ASSERT_TRUE(QMetaObject::invokeMethod(t.get(), "valueOf", Q_RETURN_ARG(QString, text)));
    EXPECT_EQ(text, QStringLiteral("State:\n\tType: 10\n\tSize: 48"));
    EXPECT_STREQ(t->metaObject()->className(), "Translator");
}

TEST_F(TranslatorFixture, BaseIgnoresRequestsAndNeverCombines)
{
    zul::refptr<PlainKind> t(new PlainKind(nullptr));
    const State current = State::makeTwoState(true, false, "a", "b", false);
    for (const State& request : {makeSetValueRequest(1), State(1023), State(), current}) {
        const State result = t->applyRequest(current, request);
        EXPECT_TRUE(result.sameContent(current));
        EXPECT_FALSE(t->isCombinable(request, request));
    }
    EXPECT_TRUE(t->toString().isEmpty());
}

TEST_F(TranslatorFixture, JsonSlotsDispatchToTheKind)
{
    Property* p = map->getProperty("/J");
    p->set(State::createIntegerWithValue(3, -1000, 1000), true);
    zul::refptr<Translator> t = p->translator();
    QJsonObject json;
    ASSERT_TRUE(QMetaObject::invokeMethod(t.get(), "toJson", Q_ARG(QJsonObject&, json),
                                          Q_ARG(State, p->getState())));
    EXPECT_EQ(json["value"].toInt(), 3);
    json["value"] = 11;
    ASSERT_TRUE(QMetaObject::invokeMethod(t.get(), "fromJson", Q_ARG(QJsonObject, json)));
    EXPECT_EQ(integerValue(p->getState()), 11);
}

TEST_F(TranslatorFixture, OldTranslatorStaysUsableAfterKindChange)
{
    Property* p = map->getProperty("/K");
    p->set(State::createIntegerWithValue(5, 0, 10), true);
    zul::refptr<Translator> old = p->translator();
    p->set(State::createEmptyString(), true);
    EXPECT_NE(p->translator(), old);
    EXPECT_EQ(integerValue(old->getState()), 5);
    EXPECT_EQ(old->owner().get(), p);
}

TEST_F(TranslatorFixture, StateLockKeepsStatesWhole)
{
    // Writers replace the state with payloads whose bytes all equal their size; readers check that
    // every state they get is whole (size and bytes agree) while the lock is contended.
    zul::refptr<PlainKind> t(new PlainKind(nullptr));
    std::vector<State> states;
    for (int n = 1; n <= 8; ++n) {
        uint8_t* p = nullptr;
        State s(15, n * 16, p);
        std::memset(p, n, static_cast<size_t>(n * 16));
        states.push_back(s);
    }
    t->replaceState(states[0]);
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::atomic<int> broken{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w) {
        threads.emplace_back([&, w] {
            // Keep writing until the readers have made enough reads against the writes.
            for (int i = 0; i < 20000 || reads.load() < 2000; ++i)
                t->replaceState(states[static_cast<size_t>((i + w) % 8)]);
        });
    }
    for (int r = 0; r < 3; ++r) {
        threads.emplace_back([&] {
            while (!stop.load()) {
                const State s = t->getState();
                const int n = s.size() / 16;
                if (s.type() != 15 || n < 1 || n > 8 || s.data()[0] != n ||
                    s.data()[s.size() - 1] != n)
                    broken.fetch_add(1);
                reads.fetch_add(1);
            }
        });
    }
    threads[0].join();
    threads[1].join();
    stop = true;
    for (size_t i = 2; i < threads.size(); ++i)
        threads[i].join();
    EXPECT_EQ(broken.load(), 0);
    EXPECT_GT(reads.load(), 0);
}

} // namespace treecore_test
