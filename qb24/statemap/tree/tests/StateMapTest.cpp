// The state map: operations by path, the routes translators use, messages to a link, state
// documents, the diagnostic texts and the path table under concurrent use.
#include "TreeCoreTestSupport.h"

#include "statemap/tree/RedirectProperty.h"
#include "statemap/tree/SimpleFilter.h"
#include "statemap/tree/StateMap.h"

#include "testsupport/TempDir.h"

#include <QSignalSpy>
#include <QTextStream>
#include <QThread>

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace treecore_test {

namespace {

class StateMapFixture : public ::testing::Test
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

// A document holding integer values for some paths; restores them as the state files do.
class FakeDocument : public StateDeSerializerBase
{
public:
    explicit FakeDocument(StateMap* m) : map(m) {}
    bool restoreOnCreate(const std::string& path, const State& defaultState) override
    {
        asked.push_back(path);
        auto it = values.find(path);
        if (it == values.end())
            return false;
        Property* p = map->getProperty(path);
        if (!p->translator())
            p->requestState(defaultState, true);
        p->requestState(State::createIntegerWithValue(it->second, -1000, 1000), true);
        return true;
    }
    bool loadNode(StateNode*, int, StateLoadProgress*, bool) override { return false; }

    StateMap* map;
    std::map<std::string, int32_t> values;
    std::vector<std::string> asked;
};

QByteArray le32(int32_t v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), 4);
}

} // namespace

TEST_F(StateMapFixture, UnusedPathsAreCreatedWithoutValue)
{
    State out = State::makeInteger(0, 1);
    map->getState("/Never/Used", out);
    EXPECT_EQ(out.type(), -1);
    ASSERT_TRUE(map->findProperty("/Never/Used"));
    EXPECT_EQ(map->findProperty("/Never/Used")->accessCount(), 1);

    EXPECT_FALSE(map->getValue("/Not/There").isValid());
    EXPECT_FALSE(map->findProperty("/Not/There"));

    map->set("/With/Value", State::createIntegerWithValue(12, 0, 100));
    EXPECT_EQ(map->getValue("/With/Value").toString(), QStringLiteral("12"));

    qbtest::TempDir dir;
    ASSERT_TRUE(map->writeStatisticsTo(dir.filePath("stats.txt")));
    EXPECT_EQ(
        dir.readFile("stats.txt"),
        QByteArray(
            "Properties without a translor:\n\n\t/Never/Used\nProperties without a translor END"));
}

TEST_F(StateMapFixture, GetStringReadsOnlyNonEmptyTexts)
{
    struct Case
    {
        const char* path;
        State state;
        QString expected;
    };
    const Case cases[] = {
        {"/S/Empty", State::createEmptyString(), QString()},
        {"/S/A", State::makeString("A"), QStringLiteral("A")},
        {"/S/Umlaut", State::makeString(QStringLiteral("\u00c4rger"), true),
         QStringLiteral("\u00c4rger")},
        {"/S/Integer", State::makeInteger(0, 5), QString()},
        {"/S/None", State(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.state.isValid())
            map->setState(c.path, c.state);
        EXPECT_EQ(map->getString(c.path), c.expected);
    }
    EXPECT_TRUE(map->findProperty("/S/None")); // getString creates
}

TEST_F(StateMapFixture, SetStateAndRequestGoThroughTheProperty)
{
    EXPECT_TRUE(map->setState("/A", State::createIntegerWithValue(3, 0, 10)));
    map->request("/A", makeSetValueRequest(7));
    State out;
    map->getState("/A", out);
    EXPECT_EQ(integerValue(out), 7);

    zul::refptr<SimpleFilter> refuse(new SimpleFilter(false));
    map->getProperty("/A")->addFilter(refuse.get());
    EXPECT_FALSE(map->setState("/A", State::createIntegerWithValue(1, 0, 10)));
    map->request("/A", makeSetValueRequest(2));
    map->getState("/A", out);
    EXPECT_EQ(integerValue(out), 7);
    // A direct set passes no filter.
    map->set("/A", State::createIntegerWithValue(4, 0, 10));
    map->getState("/A", out);
    EXPECT_EQ(integerValue(out), 4);
}

TEST_F(StateMapFixture, TranslatorRoutesRespectFilters)
{
    Property* p = map->getProperty("/Didiro/Deck1/Tempo");
    p->set(State::makeInteger(-100, 100), true);
    zul::refptr<RecordingObserver> observer(new RecordingObserver);
    p->addObserver(observer.get());
    observer->clear();
    zul::refptr<IntegerKind> t = p->translatorAs<IntegerKind>();
    ASSERT_TRUE(t);

    t->setValue(25); // request through the map
    EXPECT_EQ(integerValue(p->getState()), 25);
    t->setWholeState(State::createIntegerWithValue(-5, -100, 100));
    EXPECT_EQ(integerValue(p->getState()), -5);
    EXPECT_EQ(observer->kinds(), (std::vector<std::string>{"state", "state"}));

    zul::refptr<SimpleFilter> refuse(new SimpleFilter(false));
    p->addFilter(refuse.get());
    QSignalSpy rejected(t.get(), &Translator::stateRejected);
    t->setValue(50);
    t->setWholeState(State::createIntegerWithValue(60, -100, 100));
    EXPECT_EQ(integerValue(p->getState()), -5);
    EXPECT_EQ(rejected.count(), 2);

    refuse->setAnswer(true);
    t->setValue(50);
    EXPECT_EQ(integerValue(p->getState()), 50);
}

TEST_F(StateMapFixture, WithoutLinkSetMessagesApplyAndOthersAreDropped)
{
    map->sendSetState("/A", State::createIntegerWithValue(5, 0, 10));
    EXPECT_EQ(integerValue(map->getProperty("/A")->getState()), 5);
    map->sendStateChanged("/B", State::createIntegerWithValue(5, 0, 10));
    map->sendRequest("/A", makeSetValueRequest(1));
    EXPECT_FALSE(map->findProperty("/B"));
    EXPECT_EQ(integerValue(map->getProperty("/A")->getState()), 5);
}

TEST_F(StateMapFixture, MessagesToTheLink)
{
    RecordingLink link;
    map->setLink(&link);

    map->getProperty("/A"); // register
    uint8_t* p = nullptr;
    State twelve(10, 12, p);
    for (int i = 0; i < 12; ++i)
        p[i] = static_cast<uint8_t>(i);
    map->sendStateChanged("/A", twelve);
    map->sendSetState("/B", State());
    map->sendRequest("/C", twelve);

    const QByteArray pathA("/A");
    const QByteArray payload(reinterpret_cast<const char*>(twelve.data()), 12);
    const std::vector<QByteArray> expected = {
        le32(10) + le32(3) + le32(2) + pathA,
        le32(30) + le32(4) + le32(2) + pathA + le32(10) + le32(12) + payload,
        le32(18) + le32(1) + le32(2) + QByteArray("/B") + le32(-1) + le32(0),
        le32(30) + le32(2) + le32(2) + QByteArray("/C") + le32(10) + le32(12) + payload,
    };
    const auto messages = link.messages();
    ASSERT_EQ(messages.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(messages[i].toHex(), expected[i].toHex());
    }
    EXPECT_EQ(messages[0].size(), 14);
    EXPECT_EQ(messages[1].size(), 34);
    // With a link the set message is not applied here.
    EXPECT_FALSE(map->findProperty("/B"));
    map->setLink(nullptr);
}

TEST_F(StateMapFixture, LinkHearsFiltersAndChanges)
{
    RecordingLink link;
    map->setLink(&link);
    Property* p = map->getProperty("/P");
    p->set(State::makeInteger(0, 9), true);
    zul::refptr<SimpleFilter> pass(new SimpleFilter(true));
    p->addFilter(pass.get());
    p->translatorAs<IntegerKind>()->setWholeState(State::createIntegerWithValue(2, 0, 9));

    std::vector<int32_t> kinds;
    for (const QByteArray& m : link.messages())
        kinds.push_back(*reinterpret_cast<const int32_t*>(m.constData() + 4));
    // register, the filter's meta request, the published value
    EXPECT_EQ(kinds, (std::vector<int32_t>{3, 2, 4}));
    const QByteArray meta = link.messages()[1];
    EXPECT_EQ(meta.mid(12 + 2), le32(4001) + le32(4) + le32(1));
    map->setLink(nullptr);
}

TEST_F(StateMapFixture, LoadStateRestoresFromTheDocumentUnlessForced)
{
    zul::refptr<FakeDocument> doc(new FakeDocument(map.get()));
    doc->values["/Saved"] = 42;
    map->setDeSerializer(doc);

    struct Case
    {
        const char* path;
        bool force;
        int32_t expected;
    };
    const Case cases[] = {
        {"/Saved", false, 42}, // the saved value wins
        {"/Fresh", false, 1},  // nothing saved: the initial state
        {"/Saved", true, 1},   // forced: the initial state
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " force " << c.force);
        zul::refptr<Property> p =
            map->loadState(c.path, State::createIntegerWithValue(1, -1000, 1000), c.force);
        EXPECT_EQ(integerValue(p->getState()), c.expected);
    }
    EXPECT_EQ(doc->asked, (std::vector<std::string>{"/Saved", "/Fresh"}));
    EXPECT_TRUE(map->readState("/Saved", State::makeInteger(0, 1)));
    EXPECT_FALSE(map->readState("/Other", State::makeInteger(0, 1)));
    map->setDeSerializer(nullptr);
    EXPECT_FALSE(map->readState("/Saved", State::makeInteger(0, 1)));

    // Without a document the initial state is set only when the kind differs.
    map->set("/Kept", State::createIntegerWithValue(8, 0, 10));
    map->loadState("/Kept", State::createIntegerWithValue(1, 0, 10), false);
    EXPECT_EQ(integerValue(map->getProperty("/Kept")->getState()), 8);
}

TEST_F(StateMapFixture, DumpTreeWalksChildLists)
{
    map->set("/children", State::makeChildList({"Client", "Empty"}));
    map->set("/Client/children", State::makeChildList({"Volume", "Name", "NoValue"}));
    map->set("/Client/Volume", State::createIntegerWithValue(7, 0, 10));
    map->set("/Client/Name", State::makeString("x"));
    map->getProperty("/Client/NoValue");

    QString text;
    QTextStream stream(&text);
    EXPECT_TRUE(map->dumpTree(stream, "/"));
    stream.flush();
    // The test kind prints integers; other kinds have an empty text form.
    EXPECT_EQ(text, QStringLiteral("/Client/Volume\t7\n/Client/Name\t\n"));

    map->set("/Bad/children", State::makeInteger(0, 1));
    QString ignored;
    QTextStream other(&ignored);
    EXPECT_FALSE(map->dumpTree(other, "/Bad/"));

    qbtest::TempDir dir;
    EXPECT_TRUE(map->dumpToFile(dir.filePath("dump.txt"), "/Client/"));
    EXPECT_EQ(dir.readFile("dump.txt"), QByteArray("/Client/Volume\t7\n/Client/Name\t\n"));
    EXPECT_FALSE(map->dumpToFile(dir.filePath("missing/dir/dump.txt"), "/Client/"));
}

TEST_F(StateMapFixture, RemovedPropertyLeavesTheTable)
{
    Property* old = map->getProperty("/R");
    old->set(State::makeInteger(0, 3), true);
    map->removeProperty("/R");
    EXPECT_FALSE(map->findProperty("/R"));
    EXPECT_EQ(old->getType(), 10); // a pointer handed out earlier stays usable
    Property* fresh = map->getProperty("/R");
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->getType(), -1);
    EXPECT_EQ(map->propertyCount(), 1u);
}

TEST_F(StateMapFixture, RedirectPropertyTakesThePathOver)
{
    RecordingLink link;
    map->setLink(&link);
    Property* plain = map->getProperty("/GUI/Views/ShowMixer");
    RedirectProperty* redirect = map->getRedirectProperty("/GUI/Views/ShowMixer");
    ASSERT_NE(redirect, nullptr);
    EXPECT_NE(static_cast<Property*>(redirect), plain);
    EXPECT_EQ(map->getProperty("/GUI/Views/ShowMixer"), static_cast<Property*>(redirect));
    EXPECT_EQ(map->getRedirectProperty("/GUI/Views/ShowMixer"), redirect);
    EXPECT_EQ(link.messages().size(), 2u); // one register message per property put in the table
    EXPECT_EQ(plain->getPath(), "/GUI/Views/ShowMixer"); // the replaced one stays usable
    map->setLink(nullptr);
}

TEST_F(StateMapFixture, IdleThreadIsKnownOnce)
{
    map->setIdleThread(QThread::currentThreadId());
    EXPECT_EQ(map->knownThreads().size(), 1u);
    EXPECT_TRUE(map->isIdleThread());
    bool other = true;
    std::thread([&] { other = map->isIdleThread(); }).join();
    EXPECT_FALSE(other);
}

TEST_F(StateMapFixture, PathsAreCreatedAndFoundFromManyThreads)
{
    // Several threads create overlapping sets of paths while others look them up; every path ends
    // up with exactly one property and one register message.
    RecordingLink link;
    map->setLink(&link);
    constexpr int kThreads = 6;
    constexpr int kPaths = 3000;
    std::vector<std::vector<Property*>> seen(kThreads, std::vector<Property*>(kPaths));
    const int strides[kThreads] = {1, 7, 11, 13, 17, 2999}; // each visits every index once
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPaths; ++i) {
                const int index = (i * strides[t]) % kPaths;
                const std::string path = "/Bulk/" + std::to_string(index);
                seen[t][index] = map->getProperty(path);
                if (Property* again = map->findProperty(path).get()) {
                    EXPECT_EQ(again, seen[t][index]);
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(map->propertyCount(), static_cast<size_t>(kPaths));
    for (int i = 0; i < kPaths; ++i) {
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(seen[t][i], seen[0][i]) << i;
        EXPECT_EQ(seen[0][i]->getPath(), "/Bulk/" + std::to_string(i));
    }
    std::set<QByteArray> registered;
    for (const QByteArray& m : link.messages())
        registered.insert(m);
    EXPECT_EQ(link.messages().size(), static_cast<size_t>(kPaths));
    EXPECT_EQ(registered.size(), static_cast<size_t>(kPaths));
    EXPECT_EQ(map->properties().size(), static_cast<size_t>(kPaths));
    map->setLink(nullptr);
}

} // namespace treecore_test
