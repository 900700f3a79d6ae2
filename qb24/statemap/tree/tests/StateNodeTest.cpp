// State nodes on a real state map: paths, child lists, property options, saved values, detaching,
// resets and notifications.
#include "statemap/tree/RefcountedStateNode.h"
#include "statemap/tree/StateNode.h"
#include "statemap/tree/tests/TreeNodesTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

namespace treenodes_test {

namespace {

// A control: a node that records the changes of the properties it observes and its resets.
class ControlNode : public RefcountedStateNode
{
public:
    ControlNode(zul::INode* parent, const std::string& name, StateMap* map)
        : RefcountedStateNode(parent, name, map)
    {}
    void translatorChanged(Property* property, Translator* translator) override
    {
        recorder.translatorChanged(property, translator);
    }
    void stateChanged(Property* property) override { recorder.stateChanged(property); }
    void resetToDefault() override
    {
        ++resets;
        StateNode::resetToDefault();
    }

    Recorder recorder; // used as a plain log, never counted
    int resets = 0;
};

class StateNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        map = makeMap();
        didiro = zul::refptr<StateNode>(new StateNode(nullptr, "Didiro", map.get(), 0));
        deck = zul::refptr<StateNode>(
            new StateNode(didiro.get(), "Deck1", map.get(), StateNode::AddToParent));
    }

    State stateAt(const std::string& path) { return map->getProperty(path)->getState(); }

    zul::refptr<StateMap> map;
    zul::refptr<StateNode> didiro;
    zul::refptr<StateNode> deck;
};

TEST_F(StateNodeTest, NodesListChildrenAndCreatePropertiesUnderTheirPath)
{
    zul::refptr<RefcountedStateNode> quiet(
        new RefcountedStateNode(didiro.get(), "Mixer", map.get()));

    EXPECT_EQ(deck->getPath(), "/Didiro/Deck1");
    EXPECT_EQ(childEntries(stateAt("/Didiro/children")), (std::vector<Entry>{{"Deck1", "Node"}}));
    EXPECT_EQ(stateAt("/Didiro/Deck1/children").type(), kChildList);
    EXPECT_EQ(didiro->child("Deck1"), deck.get());
    // A refcounted node does not add itself; it only knows its parent.
    EXPECT_FALSE(didiro->hasChild("Mixer"));
    EXPECT_EQ(quiet->getPath(), "/Didiro/Mixer");

    zul::refptr<Property> play = deck->createProperty("Play", integerWithValue(1), 0);
    ASSERT_TRUE(play);
    EXPECT_EQ(play->getPath(), "/Didiro/Deck1/Play");
    EXPECT_EQ(play.get(), map->getProperty("/Didiro/Deck1/Play"));
    EXPECT_EQ(deck->getProperty("Play"), play);
    EXPECT_TRUE(childNames(stateAt("/Didiro/Deck1/children")).empty());

    // An empty name addresses the node's own path.
    EXPECT_EQ(deck->createProperty("", integerWithValue(1), 0)->getPath(), "/Didiro/Deck1");
}

struct FlagCase
{
    const char* name;
    int flags;
    bool listedInChildren;
    bool persistent;
    bool metaListed;
    bool metaSecond;
    bool observed;
    bool idleNotification;
};

class CreatePropertyFlagsTest : public StateNodeTest, public ::testing::WithParamInterface<FlagCase>
{
};

TEST_P(CreatePropertyFlagsTest, EachOptionHasItsEffect)
{
    const FlagCase c = GetParam();
    zul::refptr<Property> p = deck->createProperty("Play", integerWithValue(2), c.flags);
    // Created again under the same name: still listed and kept once.
    deck->createProperty("Play", integerWithValue(2), c.flags);

    EXPECT_EQ(intValue(p->getState()), 2);
    EXPECT_EQ(childNames(stateAt("/Didiro/Deck1/children")),
              c.listedInChildren ? std::vector<std::string>{"Play"} : std::vector<std::string>{});
    EXPECT_EQ(deck->persistentProperties().size(), c.persistent ? 1u : 0u);
    EXPECT_EQ(p->isListed(), c.metaListed);
    EXPECT_EQ(p->secondAttribute(), c.metaSecond);
    EXPECT_EQ(p->observerEntries(), c.observed ? 1 : 0);
    EXPECT_EQ(p->notifyOnIdleThread(), c.idleNotification);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, CreatePropertyFlagsTest,
    ::testing::Values(FlagCase{"None", 0, false, false, false, false, false, false},
                      FlagCase{"Observe", 1, false, false, false, false, true, false},
                      FlagCase{"Persistent", 4, true, true, false, false, false, false},
                      FlagCase{"Listed", 8, false, false, true, false, false, false},
                      FlagCase{"SecondAttribute", 16, false, false, false, true, false, false},
                      FlagCase{"BothAttributes", 24, false, false, true, true, false, false},
                      FlagCase{"IdleNotification", 32, false, false, false, false, false, true},
                      FlagCase{"All", 63, true, true, true, true, true, true}),
    [](const ::testing::TestParamInfo<FlagCase>& info) { return info.param.name; });

TEST_F(StateNodeTest, BooleanFormMapsToTheFlags)
{
    zul::refptr<Property> p =
        deck->createProperty("Gain", integerWithValue(4), true, false, true, true);
    EXPECT_EQ(p->observerEntries(), 1);
    EXPECT_TRUE(p->notifyOnIdleThread());
    EXPECT_EQ(deck->persistentProperties().size(), 1u);
    EXPECT_EQ(childNames(stateAt("/Didiro/Deck1/children")), std::vector<std::string>{"Gain"});
}

struct SavedCase
{
    const char* name;
    int flags;
    bool saved;       // the document holds a value for the path
    int32_t expected; // value after creation with initial value 3 (saved value 7)
};

class SavedValueTest : public StateNodeTest, public ::testing::WithParamInterface<SavedCase>
{
};

TEST_P(SavedValueTest, PersistentPropertiesKeepSavedValuesUnlessForced)
{
    const SavedCase c = GetParam();
    zul::refptr<SavedValues> document(new SavedValues(map.get()));
    if (c.saved)
        document->values["/Didiro/Deck1/Play"] = integerWithValue(7);
    map->setDeSerializer(document);

    zul::refptr<Property> p = deck->createProperty("Play", integerWithValue(3), c.flags);
    map->setDeSerializer(nullptr);

    EXPECT_EQ(intValue(p->getState()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Documents, SavedValueTest,
                         ::testing::Values(SavedCase{"PersistentSaved", 4, true, 7},
                                           SavedCase{"PersistentForced", 6, true, 3},
                                           SavedCase{"NotPersistent", 0, true, 3},
                                           SavedCase{"PersistentNothingSaved", 4, false, 3}),
                         [](const ::testing::TestParamInfo<SavedCase>& info) {
                             return info.param.name;
                         });

TEST_F(StateNodeTest, ObservedIdleNotifiedPropertyReportsOnTheIdleTick)
{
    zul::refptr<ControlNode> control(new ControlNode(deck.get(), "Transport", map.get()));
    map->getProperty("/Didiro/Deck1/Transport/Speed")->setState(integerWithValue(5));

    zul::refptr<Property> speed = control->createProperty("Speed", integerWithValue(5), 1 | 32);
    // The current value is heard at once.
    EXPECT_EQ(control->recorder.kinds(), (std::vector<std::string>{"translator", "state"}));
    control->recorder.clear();

    std::thread audio([&] { speed->setState(integerWithValue(6)); });
    audio.join();
    EXPECT_TRUE(control->recorder.events().empty());
    EXPECT_EQ(intValue(speed->getState()), 6);

    EXPECT_EQ(map->processDeferredNotifications(), 1);
    const auto events = control->recorder.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "state");
    EXPECT_EQ(events[0].thread, QThread::currentThreadId());
}

TEST_F(StateNodeTest, SecondChildOfTheSameNameIsRefused)
{
    zul::refptr<StateNode> other(new StateNode(nullptr, "Deck1", map.get(), 0));
    {
        LogCapture log;
        didiro->addChild(other.get());
        EXPECT_EQ(log.count(QtWarningMsg, "Deck1 already is a Child of Didiro"), 1);
    }
    {
        LogCapture log;
        didiro->addChildNode(other.get(), 1);
        EXPECT_TRUE(log.messages().empty());
    }
    EXPECT_EQ(didiro->findChildren("Deck1").size(), 1u);
    EXPECT_EQ(didiro->child("Deck1"), deck.get());
    EXPECT_EQ(childNames(stateAt("/Didiro/children")), std::vector<std::string>{"Deck1"});
}

TEST_F(StateNodeTest, RemovingChildrenUpdatesTheList)
{
    zul::refptr<StateNode> deck2(
        new StateNode(didiro.get(), "Deck2", map.get(), StateNode::AddToParent));
    didiro->createProperty("Volume", integerWithValue(0), StateNode::Persistent);
    zul::refptr<StateNode> deck3(new StateNode(nullptr, "Deck3", map.get(), 0));
    deck3->setParent(didiro.get());
    didiro->addChildNode(deck3.get(), "Player", 0);
    EXPECT_EQ(childEntries(stateAt("/Didiro/children")),
              (std::vector<Entry>{
                  {"Deck1", "Node"}, {"Deck2", "Node"}, {"Volume", ""}, {"Deck3", "Player"}}));

    EXPECT_TRUE(didiro->removeChild(std::string("Deck2")));
    didiro->removeChildNode(deck3.get());
    didiro->removeChildNode(nullptr);
    EXPECT_EQ(childNames(stateAt("/Didiro/children")),
              (std::vector<std::string>{"Deck1", "Volume"}));
    EXPECT_EQ(deck2->getParent(), nullptr);
    EXPECT_EQ(deck3->getParent(), nullptr);

    // A node that is not a child changes nothing, even when an entry has its name.
    zul::refptr<StateNode> stranger(new StateNode(nullptr, "Volume", map.get(), 0));
    EXPECT_FALSE(didiro->removeChild(stranger.get()));
    EXPECT_EQ(childNames(stateAt("/Didiro/children")),
              (std::vector<std::string>{"Deck1", "Volume"}));
}

TEST(StateNodeChildList, RemovalUsesTheListsOwnRemoval)
{
    zul::refptr<StateMap> map = makeMap(true);
    zul::refptr<StateNode> parent(new StateNode(nullptr, "Didiro", map.get(), 0));
    zul::refptr<StateNode> a(new StateNode(parent.get(), "A", map.get(), StateNode::AddToParent));
    zul::refptr<StateNode> b(new StateNode(parent.get(), "B", map.get(), StateNode::AddToParent));
    zul::refptr<Translator> list = map->getProperty("/Didiro/children")->translator();
    QSignalSpy removed(list.get(), SIGNAL(childRemoved(QString)));

    parent->removeChildNode(a.get());

    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toString(), QStringLiteral("A"));
    EXPECT_EQ(childNames(list->getState()), std::vector<std::string>{"B"});
}

TEST_F(StateNodeTest, DetachingLeavesTheParentAndEmptiesTheNode)
{
    zul::refptr<StateNode> fx(new StateNode(deck.get(), "FX", map.get(), StateNode::AddToParent));
    zul::refptr<StateNode> slot(
        new StateNode(fx.get(), "Slot1", map.get(), StateNode::AddToParent));
    deck->createProperty("Play", integerWithValue(0), StateNode::Persistent);

    deck->detachFromParent(false);

    EXPECT_TRUE(deck->isDetached());
    EXPECT_EQ(deck->getParent(), nullptr);
    EXPECT_FALSE(didiro->hasChild("Deck1"));
    EXPECT_TRUE(childNames(stateAt("/Didiro/children")).empty());
    EXPECT_EQ(stateAt("/Didiro/Deck1/children").type(), kChildList);
    EXPECT_TRUE(childNames(stateAt("/Didiro/Deck1/children")).empty());
    EXPECT_FALSE(deck->childrenProperty());
    EXPECT_TRUE(deck->persistentProperties().empty());
    // Without child deletion the children are only unlinked.
    EXPECT_EQ(fx->getParent(), nullptr);
    EXPECT_FALSE(fx->isDetached());
    EXPECT_EQ(childNames(stateAt("/Didiro/Deck1/FX/children")), std::vector<std::string>{"Slot1"});

    // A second detach does nothing, even after the node was linked again.
    deck->setParent(didiro.get());
    didiro->addChild(deck.get());
    deck->detachFromParent(true);
    EXPECT_EQ(deck->getParent(), didiro.get());
    EXPECT_TRUE(didiro->hasChild("Deck1"));
}

TEST_F(StateNodeTest, DetachingWithChildrenDetachesTheWholeSubtree)
{
    zul::refptr<StateNode> fx(new StateNode(deck.get(), "FX", map.get(), StateNode::AddToParent));
    zul::refptr<StateNode> slot(
        new StateNode(fx.get(), "Slot1", map.get(), StateNode::AddToParent));

    deck->detachFromParent(true);

    EXPECT_TRUE(fx->isDetached());
    EXPECT_TRUE(slot->isDetached());
    EXPECT_EQ(slot->getParent(), nullptr);
    EXPECT_TRUE(childNames(stateAt("/Didiro/Deck1/children")).empty());
    EXPECT_TRUE(childNames(stateAt("/Didiro/Deck1/FX/children")).empty());
}

TEST_F(StateNodeTest, DestroyedNodeLeavesItsParentAndItsProperties)
{
    zul::refptr<ControlNode> control(new ControlNode(nullptr, "Loop", map.get()));
    control->setParent(deck.get());
    deck->addChild(control.get());
    zul::refptr<Property> size = control->createProperty("Size", integerWithValue(4), 1 | 4);
    ASSERT_EQ(size->observerEntries(), 1);
    ASSERT_EQ(childNames(stateAt("/Didiro/Deck1/children")), std::vector<std::string>{"Loop"});

    control.reset(); // no collector runs here: destroyed at once

    EXPECT_EQ(size->observerEntries(), 0);
    EXPECT_FALSE(deck->hasChild("Loop"));
    EXPECT_TRUE(childNames(stateAt("/Didiro/Deck1/children")).empty());
    EXPECT_TRUE(childNames(stateAt("/Didiro/Deck1/Loop/children")).empty());
    EXPECT_EQ(map->findProperty("/Didiro/Deck1/Loop/Size"), size); // properties stay in the map
}

TEST_F(StateNodeTest, ResetAndNotifyReachTheWholeSubtree)
{
    zul::refptr<ControlNode> control(new ControlNode(deck.get(), "Loop", map.get()));
    deck->addChild(control.get());
    zul::refptr<Property> gain =
        deck->createProperty("Gain", integerWithValue(3), StateNode::Persistent);
    zul::refptr<Property> size =
        control->createProperty("Size", integerWithValue(8), StateNode::Persistent);
    zul::refptr<Property> temp = deck->createProperty("Temp", integerWithValue(1), 0);
    zul::refptr<Recorder> recorder(new Recorder);
    for (Property* p : {gain.get(), size.get(), temp.get()})
        p->addObserver(recorder.get());
    recorder->clear();

    deck->notifyAll();
    std::vector<Property*> notified;
    for (const auto& e : recorder->events())
        notified.push_back(e.property);
    EXPECT_EQ(notified, (std::vector<Property*>{gain.get(), size.get()}));

    didiro->resetToDefault();
    EXPECT_EQ(control->resets, 1);
}

struct ResetCase
{
    const char* name;
    bool clearStrings;
    const char* expectedText;
};

class ResetPropertiesTest : public StateNodeTest, public ::testing::WithParamInterface<ResetCase>
{
};

TEST_P(ResetPropertiesTest, PersistentPropertiesGoBackToDefault)
{
    const ResetCase c = GetParam();
    zul::refptr<StateNode> fx(new StateNode(deck.get(), "FX", map.get(), StateNode::AddToParent));
    zul::refptr<Property> gain =
        deck->createProperty("Gain", integerWithValue(3), StateNode::Persistent);
    zul::refptr<Property> title =
        deck->createProperty("Title", State::makeString("abc"), StateNode::Persistent);
    zul::refptr<Property> temp = deck->createProperty("Temp", integerWithValue(3), 0);
    zul::refptr<Property> mix =
        fx->createProperty("Mix", integerWithValue(2), StateNode::Persistent);
    zul::refptr<Property> flag =
        deck->createProperty("Flag", State::makeDouble(0.5), StateNode::Persistent);
    for (Property* p : {gain.get(), temp.get(), mix.get()})
        p->translatorAs<ControllerKind>()->setInt(9);

    deck->resetPropertiesToDefault(c.clearStrings);

    EXPECT_EQ(intValue(gain->getState()), 3);
    EXPECT_EQ(intValue(mix->getState()), 2);
    EXPECT_EQ(intValue(temp->getState()), 9); // not persistent
    EXPECT_EQ(stringValue(title->getState()), c.expectedText);
    EXPECT_EQ(flag->getState().read<double>(0), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Strings, ResetPropertiesTest,
                         ::testing::Values(ResetCase{"ClearStrings", true, ""},
                                           ResetCase{"KeepStrings", false, "abc"}),
                         [](const ::testing::TestParamInfo<ResetCase>& info) {
                             return info.param.name;
                         });

TEST_F(StateNodeTest, StateDocumentOperationsNeedADocument)
{
    deck->createProperty("Gain", integerWithValue(3), 0);
    EXPECT_FALSE(deck->loadState(1, nullptr));
    EXPECT_FALSE(deck->fromJson("/Didiro/Deck1/Gain"));

    zul::refptr<SavedValues> document(new SavedValues(map.get()));
    document->values["/Didiro/Deck1/Gain"] = integerWithValue(12);
    StateNode* node = deck.get();
    document->loadingFlag = [node] { return node->isLoading(); };
    map->setDeSerializer(document);

    struct Progress : StateLoadProgress
    {
        void report(const QString&, float) override {}
    } progress;
    EXPECT_TRUE(deck->loadState(1, &progress));
    ASSERT_EQ(document->loads.size(), 1u);
    EXPECT_EQ(document->loads[0].node, deck.get());
    EXPECT_EQ(document->loads[0].flags, 1);
    EXPECT_EQ(document->loads[0].progress, &progress);
    EXPECT_FALSE(document->loads[0].force);
    EXPECT_TRUE(document->loads[0].nodeWasLoading);
    EXPECT_FALSE(deck->isLoading());

    EXPECT_TRUE(deck->fromJson("/Didiro/Deck1/Gain"));
    EXPECT_FALSE(deck->fromJson("/Didiro/Deck1/Missing"));
    map->setDeSerializer(nullptr);
    EXPECT_EQ(intValue(stateAt("/Didiro/Deck1/Gain")), 12);
}

TEST_F(StateNodeTest, DroppingAPersistentProperty)
{
    deck->createProperty("Gain", integerWithValue(3), StateNode::Persistent);
    deck->createProperty("Mix", integerWithValue(3), StateNode::Persistent);

    EXPECT_TRUE(deck->removePersistentProperty("Gain"));
    EXPECT_FALSE(deck->removePersistentProperty("Gain"));
    ASSERT_EQ(deck->persistentProperties().size(), 1u);
    EXPECT_EQ(deck->persistentProperties()[0]->getPath(), "/Didiro/Deck1/Mix");
}

TEST(StateNodeWithoutMap, CreatesNothing)
{
    zul::refptr<StateNode> node(new StateNode(nullptr, "Lonely", nullptr, 0));
    EXPECT_FALSE(node->createProperty("Gain", integerWithValue(3), StateNode::Persistent));
    EXPECT_FALSE(node->getProperty("Gain"));
    EXPECT_FALSE(node->childrenProperty());
    EXPECT_FALSE(node->loadState(0, nullptr));
    EXPECT_FALSE(node->fromJson("/Lonely/Gain"));

    // Attached later, it gets its child list.
    zul::refptr<StateMap> map = makeMap();
    node->setStateMap(map.get());
    EXPECT_EQ(map->getProperty("/Lonely/children")->getType(), kChildList);
    EXPECT_TRUE(node->createProperty("Gain", integerWithValue(3), 0));
}

} // namespace

TEST_F(StateNodeTest, AControlReannouncesItsOwnedPropertiesInCreationOrder)
{
    zul::refptr<ControlNode> control(new ControlNode(didiro.get(), "Limiter", map.get()));
    zul::refptr<Property> threshold =
        control->createProperty("Threshold", integerWithValue(3), StateNode::Persistent);
    zul::refptr<Property> meter = control->createProperty("Meter", integerWithValue(0), 0);
    zul::refptr<Property> release = control->createProperty(
        "Release", integerWithValue(5), StateNode::Persistent | StateNode::Observe);
    const std::size_t before = control->recorder.events().size();

    control->reannounceOwnedProperties();
    std::vector<Property*> announced;
    const std::vector<Recorder::Event> events = control->recorder.events();
    for (std::size_t i = before; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, "state");
        announced.push_back(events[i].property);
    }
    // Only the owned ones, in the order they were made.
    EXPECT_EQ(announced, (std::vector<Property*>{threshold.get(), release.get()}));
    EXPECT_TRUE(meter);
}

} // namespace treenodes_test
