// Redirect properties of a real state map: queries follow the target, observers follow re-aims.
#include "statemap/tree/RedirectProperty.h"
#include "statemap/tree/tests/TreeNodesTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace treenodes_test {

namespace {

class RedirectPropertyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        map = makeMap();
        a = zul::refptr<Property>(map->getProperty("/A"));
        b = zul::refptr<Property>(map->getProperty("/B"));
        a->setState(integerWithValue(1));
        b->setState(State::makeString("b"));
        redirect = zul::refptr<RedirectProperty>(map->getRedirectProperty("/GUI/Focus"));
        ASSERT_TRUE(redirect);
        recorder = zul::refptr<Recorder>(new Recorder);
        redirect->addObserver(recorder.get());
    }

    zul::refptr<StateMap> map;
    zul::refptr<Property> a;
    zul::refptr<Property> b;
    zul::refptr<RedirectProperty> redirect;
    zul::refptr<Recorder> recorder;
};

TEST_F(RedirectPropertyTest, WithoutTargetAnswersForItself)
{
    EXPECT_EQ(redirect->getPath(), "/GUI/Focus");
    EXPECT_EQ(redirect->getType(), -1);
    EXPECT_FALSE(redirect->translator());
    EXPECT_FALSE(redirect->getState().isValid());
    EXPECT_TRUE(recorder->events().empty());
}

TEST_F(RedirectPropertyTest, PointedAtTargetAnswersForItAndForwardsItsChanges)
{
    redirect->redirect("/A");

    EXPECT_EQ(redirect->getPath(), "/A");
    EXPECT_EQ(redirect->path(), "/GUI/Focus");
    EXPECT_EQ(redirect->getType(), kInteger);
    EXPECT_EQ(redirect->translator(), a->translator());
    EXPECT_TRUE(redirect->translatorAs<ControllerKind>());
    EXPECT_EQ(intValue(redirect->getState()), 1);

    recorder->clear();
    a->translatorAs<ControllerKind>()->setInt(42); // through the target's translator and the map

    EXPECT_EQ(intValue(redirect->getState()), 42);
    const auto events = recorder->events();
    ASSERT_EQ(recorder->kinds(), (std::vector<std::string>{"state"}));
    EXPECT_EQ(events[0].property, redirect.get());
}

TEST_F(RedirectPropertyTest, ReAimTellsObserversTwiceAndDropsTheOldTarget)
{
    redirect->redirect("/A");
    recorder->clear();

    redirect->redirect("/B");

    // Once from the new target's report to the redirect, once from the re-aim itself.
    EXPECT_EQ(recorder->kinds(),
              (std::vector<std::string>{"translator", "state", "translator", "state"}));
    for (const auto& e : recorder->events()) {
        EXPECT_EQ(e.property, redirect.get());
        if (e.kind == "translator") {
            EXPECT_EQ(e.translator, b->translator().get());
        }
    }
    EXPECT_EQ(redirect->getPath(), "/B");
    EXPECT_EQ(redirect->getType(), kString);
    EXPECT_EQ(a->observerEntries(), 0);

    recorder->clear();
    a->setState(integerWithValue(5));
    EXPECT_TRUE(recorder->events().empty());
}

TEST_F(RedirectPropertyTest, AimAtPropertyWithoutValueTellsOnce)
{
    redirect->redirect("/Empty");

    EXPECT_EQ(recorder->kinds(), (std::vector<std::string>{"translator", "state"}));
    EXPECT_EQ(recorder->events()[0].translator, nullptr);
    EXPECT_EQ(redirect->getPath(), "/Empty");
}

struct QuietCase
{
    const char* name;
    const char* first; // "" leaves the redirect unaimed
    const char* second;
};

class RedirectQuietTest : public RedirectPropertyTest,
                          public ::testing::WithParamInterface<QuietCase>
{
};

TEST_P(RedirectQuietTest, NothingChangesNobodyIsTold)
{
    const QuietCase c = GetParam();
    if (*c.first)
        redirect->redirect(c.first);
    recorder->clear();
    const std::string before = redirect->getPath();
    LogCapture log; // aiming at itself is refused with a warning

    redirect->redirect(c.second);

    EXPECT_TRUE(recorder->events().empty());
    EXPECT_EQ(redirect->getPath(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, RedirectQuietTest,
                         ::testing::Values(QuietCase{"SamePathAgain", "/A", "/A"},
                                           QuietCase{"EmptyPathWithoutTarget", "", ""},
                                           QuietCase{"ItsOwnPath", "", "/GUI/Focus"},
                                           QuietCase{"ItsOwnPathWhileAimed", "/A", "/GUI/Focus"}),
                         [](const ::testing::TestParamInfo<QuietCase>& info) {
                             return info.param.name;
                         });

TEST_F(RedirectPropertyTest, EmptyPathDropsTheTarget)
{
    redirect->redirect("/A");
    recorder->clear();

    redirect->redirect("");

    EXPECT_EQ(recorder->kinds(), (std::vector<std::string>{"translator", "state"}));
    EXPECT_EQ(recorder->events()[0].translator, nullptr); // it never had a value of its own
    EXPECT_EQ(redirect->getPath(), "/GUI/Focus");
    EXPECT_EQ(redirect->getType(), -1);
    EXPECT_EQ(a->observerEntries(), 0);

    recorder->clear();
    a->setState(integerWithValue(9));
    EXPECT_TRUE(recorder->events().empty());
}

TEST_F(RedirectPropertyTest, LoopOfRedirectsIsRefused)
{
    zul::refptr<RedirectProperty> second(map->getRedirectProperty("/GUI/Other"));
    second->redirect("/GUI/Focus");
    LogCapture log;

    redirect->redirect("/GUI/Other"); // would lead back to itself

    EXPECT_EQ(log.count(QtWarningMsg, "leads back"), 1);
    EXPECT_EQ(redirect->getPath(), "/GUI/Focus");
    EXPECT_EQ(second->getPath(), "/GUI/Focus");
    EXPECT_EQ(second->getType(), -1);
}

TEST_F(RedirectPropertyTest, RedirectToRedirectFollowsTheChain)
{
    zul::refptr<RedirectProperty> second(map->getRedirectProperty("/GUI/Other"));
    second->redirect("/A");
    redirect->redirect("/GUI/Other");
    recorder->clear();

    a->setState(integerWithValue(11));

    EXPECT_EQ(redirect->getPath(), "/A");
    EXPECT_EQ(intValue(redirect->getState()), 11);
    EXPECT_EQ(recorder->kinds(), (std::vector<std::string>{"state"}));
}

TEST_F(RedirectPropertyTest, ReadersOnOtherThreadsSurviveReAims)
{
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!done.load()) {
            const std::string path = redirect->getPath();
            const int32_t type = redirect->getType();
            EXPECT_TRUE(path == "/A" || path == "/B" || path == "/GUI/Focus");
            EXPECT_TRUE(type == kInteger || type == kString || type == -1);
            reads.fetch_add(1);
        }
    });
    for (int i = 0; i < 2000; ++i)
        redirect->redirect(i % 3 == 0 ? "/A" : (i % 3 == 1 ? "/B" : ""));
    // Keep re-aiming until the reader has run a few rounds too, then stop it.
    while (reads.load() < 100)
        redirect->redirect(reads.load() % 2 ? "/A" : "/B");
    done.store(true);
    reader.join();
    EXPECT_GE(reads.load(), 100);
}

} // namespace

} // namespace treenodes_test
