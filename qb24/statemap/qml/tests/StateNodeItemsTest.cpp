#include "QmlTestSupport.h"

#include "statemap/qml/QmlRedirectStateNodeItem.h"
#include "statemap/qml/QmlStateNodeItem.h"
#include "statemap/qml/QmlStatePropertyItem.h"
#include "statemap/tree/RedirectProperty.h"

#include <QQuickWindow>
#include <QSignalSpy>

using namespace qmltest;

namespace {

class StateNodeItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureRegistered();
        engine.rootContext()->setContextProperty("testMap", QVariant::fromValue(fx.map.get()));
    }
    // Loads the QML; the objects with an objectName are found with item().
    void load(const QByteArray& qml)
    {
        root.reset(createQml(engine, "import QtQuick 2.0\nimport StateMap 1.0\n" + qml));
        ASSERT_TRUE(root);
    }
    template <class T = QObject>
    T* item(const char* name)
    {
        if (root->objectName() == QLatin1String(name))
            return qobject_cast<T*>(root.get());
        return root->findChild<T*>(QLatin1String(name));
    }
    std::string nodePath(const char* name)
    {
        auto* node = item<QmlStateNodeItem>(name);
        return node && node->stateNode() ? node->stateNode()->getPath() : std::string("<none>");
    }
    QStringList childrenOf(const char* path)
    {
        return fx.map->getProperty(path)->translatorAs<ChildListTranslator>()->children();
    }

    MapFixture fx;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
};

TEST_F(StateNodeItemsTest, NestedItemsBuildNodesAndBindTheProperty)
{
    load(R"(
StateNode {
    objectName: "gui"; nodeId: "GUI"; stateMap: testMap
    StateNode {
        objectName: "browser"; nodeId: "Browser"
        StateProperty { objectName: "mode"; name: "Mode"; translatorType: 1 }
    }
})");
    EXPECT_EQ(nodePath("gui"), "/GUI");
    EXPECT_EQ(nodePath("browser"), "/GUI/Browser");
    EXPECT_EQ(childrenOf("/GUI/children"), QStringList{"Browser"});
    Property* mode = fx.map->getProperty("/GUI/Browser/Mode");
    EXPECT_EQ(mode->getType(), 1);
    auto* modeItem = item<QmlStatePropertyItem>("mode");
    EXPECT_EQ(modeItem->translator(), mode->translator().get());
    EXPECT_EQ(modeItem->property("translatorType").toInt(), 1);
    EXPECT_EQ(item<QmlStateNodeItem>("browser")->stateMap(), fx.map.get());
}

TEST_F(StateNodeItemsTest, QmlReadsAndWritesThroughTheBoundTranslator)
{
    load(R"(
StateNode {
    nodeId: "Deck1"; stateMap: testMap
    property bool playing: play.translator ? play.translator.state : false
    function press() { play.translator.state = true }
    StateProperty { id: play; name: "Play"; translatorType: 1 }
})");
    EXPECT_FALSE(root->property("playing").toBool());
    ASSERT_TRUE(QMetaObject::invokeMethod(root.get(), "press"));
    EXPECT_TRUE(fx.map->getProperty("/Deck1/Play")->translatorAs<TwoStateTranslator>()->state());
    fx.map->getProperty("/Deck1/Play")->translatorAs<TwoStateTranslator>()->setState(false);
    EXPECT_FALSE(root->property("playing").toBool());
}

TEST_F(StateNodeItemsTest, PropertyWithoutRequestedTypeNeverBinds)
{
    load(R"(
StateNode {
    nodeId: "GUI"; stateMap: testMap
    StateProperty { objectName: "p"; name: "Mode" }
})");
    auto* p = item<QmlStatePropertyItem>("p");
    EXPECT_EQ(p->translator(), nullptr);
    EXPECT_EQ(p->translatorType(), -1);
    EXPECT_FALSE(p->boundProperty());
    EXPECT_FALSE(fx.map->findProperty("/GUI/Mode"));
}

TEST_F(StateNodeItemsTest, WithoutAStateMapNoNodeIsMade)
{
    load(R"(
StateNode {
    objectName: "top"; nodeId: "GUI"
    StateNode {
        objectName: "inner"; nodeId: "Browser"
        StateProperty { objectName: "p"; name: "Mode"; translatorType: 1 }
    }
})");
    EXPECT_EQ(nodePath("top"), "<none>");
    EXPECT_EQ(nodePath("inner"), "<none>");
    EXPECT_EQ(item<QmlStateNodeItem>("inner")->stateMap(), nullptr);
    EXPECT_EQ(fx.map->propertyCount(), 0u);
}

TEST_F(StateNodeItemsTest, ExistingTranslatorOfTheRequestedTypeIsKept)
{
    Property* mode = fx.property("/GUI/Mode", State::makeTwoState(true, false, "Off", "On", true));
    Translator* before = mode->translator().get();
    load(R"(
StateNode {
    nodeId: "GUI"; stateMap: testMap
    StateProperty { objectName: "p"; name: "Mode"; translatorType: 1 }
})");
    EXPECT_EQ(mode->translator().get(), before);
    EXPECT_TRUE(mode->translatorAs<TwoStateTranslator>()->state());
    EXPECT_EQ(item<QmlStatePropertyItem>("p")->translator(), before);
}

struct BindFailureCase
{
    const char* name;
    State existing; // invalid: the property has no value
    int requestedType;
    const char* warning;
    int typeAfter;
};

class StatePropertyBindFailureTest : public StateNodeItemsTest,
                                     public ::testing::WithParamInterface<BindFailureCase>
{
};

TEST_P(StatePropertyBindFailureTest, WarnsAndStaysBoundToThePropertyAsItIs)
{
    if (GetParam().existing.isValid())
        fx.property("/GUI/Mode", GetParam().existing);
    MessageCapture messages;
    load("StateNode { nodeId: \"GUI\"; stateMap: testMap\n"
         "  StateProperty { objectName: \"p\"; name: \"Mode\"; translatorType: " +
         QByteArray::number(GetParam().requestedType) + " } }");
    EXPECT_TRUE(messages.contains(QtWarningMsg, QString::fromUtf8(GetParam().warning)));
    auto* p = item<QmlStatePropertyItem>("p");
    ASSERT_TRUE(p->boundProperty());
    EXPECT_EQ(p->boundProperty()->path(), "/GUI/Mode");
    EXPECT_EQ(p->translatorType(),
              GetParam().typeAfter == -1 ? GetParam().requestedType : GetParam().typeAfter);
    EXPECT_EQ(fx.map->getProperty("/GUI/Mode")->getType(), GetParam().typeAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatePropertyBindFailureTest,
    ::testing::Values(
        BindFailureCase{"OtherKindExists", State::createIntegerWithValue(3, 0, 10), 1,
                        "The path /GUI/Mode could not be created because it already exists", 10},
        BindFailureCase{"NoDefaultState", State(), 2,
                        "Couldn't create state of type 2 for path /GUI/Mode", -1}),
    [](const ::testing::TestParamInfo<BindFailureCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(StateNodeItemsTest, RenamedNodeIsRebuiltWhileBoundPropertiesStay)
{
    load(R"(
StateNode {
    nodeId: "Top"; stateMap: testMap
    StateNode {
        objectName: "n"; nodeId: "A"
        StateProperty { objectName: "p"; name: "Mode"; translatorType: 1 }
    }
})");
    auto* n = item<QmlStateNodeItem>("n");
    QSignalSpy nodeChanged(n, SIGNAL(stateNodeChanged(zul::refptr<StateNode>)));
    QSignalSpy idChanged(n, SIGNAL(nodeIdChanged(QString)));
    n->setProperty("nodeId", "B");
    EXPECT_EQ(nodeChanged.count(), 1);
    EXPECT_EQ(idChanged.count(), 1);
    EXPECT_EQ(nodePath("n"), "/Top/B");
    EXPECT_EQ(item<QmlStatePropertyItem>("p")->boundProperty()->path(), "/Top/A/Mode");
}

TEST_F(StateNodeItemsTest, ClearedNodeIdDropsTheNodeOnce)
{
    load(R"(StateNode { objectName: "n"; nodeId: "A"; stateMap: testMap })");
    auto* n = item<QmlStateNodeItem>("n");
    zul::weakptr<StateNode> old(n->stateNode());
    QSignalSpy nodeChanged(n, SIGNAL(stateNodeChanged(zul::refptr<StateNode>)));
    n->setNodeId(QString());
    ASSERT_EQ(nodeChanged.count(), 1);
    EXPECT_FALSE(n->stateNode());
    EXPECT_TRUE(old.expired());
    n->setNodeId(QString());
    n->setStateMap(nullptr);
    n->setStateMap(fx.map.get());
    EXPECT_EQ(nodeChanged.count(), 1);
}

TEST_F(StateNodeItemsTest, NestedItemUnderANodelessItemGetsATopLevelNode)
{
    load(R"(
StateNode {
    objectName: "top"; nodeId: "Top"; stateMap: testMap
    StateNode {
        objectName: "middle"
        StateNode { objectName: "inner" }
    }
})");
    item<QmlStateNodeItem>("inner")->setNodeId("In");
    EXPECT_EQ(nodePath("middle"), "<none>");
    EXPECT_EQ(nodePath("inner"), "/In");
    EXPECT_EQ(item<QmlStateNodeItem>("middle")->stateMap(), fx.map.get());
}

TEST_F(StateNodeItemsTest, NodeRebuiltUnderTheSameParentStaysListedThere)
{
    load(R"(
StateNode {
    nodeId: "Top"; stateMap: testMap
    StateNode { objectName: "inner"; nodeId: "In" }
})");
    zul::refptr<TranslatorFactory> otherFactory(new TestTranslatorFactory);
    zul::refptr<StateMap> other(new BrellixStateMap(otherFactory.get()));
    item<QmlStateNodeItem>("inner")->setStateMap(other.get());
    EXPECT_EQ(childrenOf("/Top/children"), QStringList{"In"});
    EXPECT_EQ(nodePath("inner"), "/Top/In");
    EXPECT_EQ(item<QmlStateNodeItem>("inner")->stateMap(), other.get());
}

TEST_F(StateNodeItemsTest, PropertyItemOutsideANodeInAWindowIsReported)
{
    MessageCapture messages;
    load(R"(
Item {
    StateProperty { name: "Lost"; translatorType: 1 }
})");
    QQuickWindow window;
    auto* content = qobject_cast<QQuickItem*>(root.get());
    ASSERT_TRUE(content);
    auto* lost = content->childItems().value(0);
    ASSERT_TRUE(lost);
    lost->setParentItem(window.contentItem());
    EXPECT_TRUE(messages.contains(QtCriticalMsg,
                                  "QmlStatePropertyItem not instantiated within QmlStateNodeItem"));
    EXPECT_FALSE(static_cast<QmlStatePropertyItem*>(lost)->boundProperty());
    lost->setParentItem(content);
}

// ---- RedirectStateNode -------------------------------------------------------------------------

class RedirectStateNodeTest : public StateNodeItemsTest
{
protected:
    void loadBrowser(const QByteArray& names, const QByteArray& nodeId = "\"Browser\"")
    {
        load("StateNode { nodeId: \"GUI\"; stateMap: testMap\n"
             "  RedirectStateNode { objectName: \"browser\"; nodeId: " +
             nodeId + "; redirectedPropertyNames: " + names +
             "\n"
             "    function aim(key, path) { redirectedProperties[key] = path } } }");
        browser = item<QmlRedirectStateNodeItem>("browser");
        ASSERT_TRUE(browser);
    }
    void aim(const QString& key, const QString& path)
    {
        ASSERT_TRUE(
            QMetaObject::invokeMethod(browser, "aim", Q_ARG(QVariant, key), Q_ARG(QVariant, path)));
    }

    QmlRedirectStateNodeItem* browser = nullptr;
};

TEST_F(RedirectStateNodeTest, QmlAimsTheRedirectThroughThePublishedMap)
{
    fx.property("/Didiro/Deck1/Play", State::makeTwoState(false, false, "Off", "On", true));
    loadBrowser("[\"Focus\"]");
    QQmlPropertyMap* map = browser->redirectedProperties();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->keys(), QStringList{"focus"});
    EXPECT_EQ(map->value("focus"), QVariant(QStringLiteral("")));
    auto* focus = dynamic_cast<RedirectProperty*>(fx.map->getProperty("/GUI/Browser/Focus"));
    ASSERT_NE(focus, nullptr);

    aim("focus", "/Didiro/Deck1/Play");
    EXPECT_EQ(focus->getPath(), "/Didiro/Deck1/Play");
    EXPECT_EQ(focus->getType(), 1);
    aim("focus", "");
    EXPECT_FALSE(focus->target());
    EXPECT_EQ(focus->getPath(), "/GUI/Browser/Focus");

    // Only absolute paths are targets.
    const size_t properties = fx.map->propertyCount();
    aim("focus", "Didiro/Deck1/Play");
    EXPECT_FALSE(focus->target());
    EXPECT_EQ(fx.map->propertyCount(), properties);
}

TEST_F(RedirectStateNodeTest, KeyThatDoesNotMapBackToANameIsIgnored)
{
    loadBrowser("[\"foo\"]");
    EXPECT_EQ(browser->redirectedProperties()->keys(), QStringList{"foo"});
    aim("foo", "/Somewhere");
    auto* foo = dynamic_cast<RedirectProperty*>(fx.map->getProperty("/GUI/Browser/foo"));
    ASSERT_NE(foo, nullptr);
    EXPECT_FALSE(foo->target());
}

TEST_F(RedirectStateNodeTest, WithoutANodeThePublishedMapIsEmpty)
{
    loadBrowser("[\"Focus\"]", "\"\"");
    ASSERT_TRUE(browser->redirectedProperties());
    EXPECT_TRUE(browser->redirectedProperties()->keys().isEmpty());
    EXPECT_FALSE(browser->redirectFor("Focus"));
}

TEST_F(RedirectStateNodeTest, NewNamesOrNodeRebuildWithAFreshMap)
{
    loadBrowser("[\"Focus\"]");
    QSignalSpy rebuilt(browser, SIGNAL(redirectedPropertiesMapChanged(QQmlPropertyMap*)));
    QSignalSpy namesChanged(browser, SIGNAL(redirectedPropertyNamesChanged(QStringList)));
    aim("focus", "/A");

    browser->setRedirectedPropertyNames({"Focus"});
    EXPECT_EQ(rebuilt.count(), 0);
    EXPECT_EQ(namesChanged.count(), 0);

    browser->setRedirectedPropertyNames({"Focus", "", "Pitch"});
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_EQ(namesChanged.count(), 1);
    EXPECT_EQ(browser->redirectedProperties()->keys(), (QStringList{"focus", "pitch"}));
    EXPECT_EQ(browser->redirectedProperties()->value("focus"), QVariant(QStringLiteral("")));

    browser->setNodeId("Library");
    EXPECT_EQ(rebuilt.count(), 2);
    EXPECT_EQ(browser->redirectFor("Pitch")->path(), "/GUI/Library/Pitch");
    aim("pitch", "/B");
    EXPECT_EQ(browser->redirectFor("Pitch")->getPath(), "/B");
    // The redirect of the former node keeps its last target.
    EXPECT_EQ(fx.map->getProperty("/GUI/Browser/Focus")->getPath(), "/A");
}

} // namespace
