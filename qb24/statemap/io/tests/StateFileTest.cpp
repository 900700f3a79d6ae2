// State files written from real node trees into temporary folders and read back into fresh maps,
// plus hand-written damaged files.
#include "statemap/io/StateDeSerializer.h"
#include "statemap/io/StateSerializer.h"
#include "statemap/io/StateTransformer.h"

#include "IoTestSupport.h"
#include "statemap/translators/PingTranslator.h"
#include "statemap/tree/StateNode.h"
#include "testsupport/TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace iotest;

namespace {

// The client's settings as a control would build them: /Client with Volume, Name and an
// unvalued persistent property, and the child node /Client/Prefs with Level.
struct ClientTree
{
    zul::refptr<StateNode> client;
    zul::refptr<StateNode> prefs;

    ClientTree(StateMap* map, int volume, const QString& name, int level)
    {
        client = zul::make_ref<StateNode>(nullptr, "Client", map, 0);
        client->createProperty("Volume", State::createIntegerWithValue(volume, 0, 10),
                               StateNode::Persistent);
        client->createProperty("Name", State::makeString(name), StateNode::Persistent);
        client->createProperty("Unset", State(), StateNode::Persistent);
        prefs = zul::make_ref<StateNode>(client.get(), "Prefs", map, StateNode::AddToParent);
        prefs->createProperty("Level", State::createIntegerWithValue(level, 0, 100),
                              StateNode::Persistent);
    }
};

QJsonObject parseFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

class StateFiles : public ::testing::Test
{
protected:
    qbtest::TempDir dir;
    zul::refptr<StateMap> map = makeStateMap();

    // Reads `file` into a deserializer for `targetMap` and attaches it; false when refused.
    zul::refptr<StateDeSerializer> attach(StateMap* targetMap, const QString& file,
                                          const QString& version = "1.4.2")
    {
        zul::refptr<StateDeSerializer> reader =
            zul::make_ref<StateDeSerializer>(zul::refptr<StateMap>(targetMap), version);
        if (!reader->setDocument(reader->readJsonFile(file)))
            return zul::refptr<StateDeSerializer>();
        targetMap->setDeSerializer(reader);
        return reader;
    }
};

TEST_F(StateFiles, WrittenTreeHasTheFileLayout)
{
    ClientTree tree(map.get(), 7, "Deck A", 42);
    StateSerializer writer(map, nullptr);
    const QString file = dir.filePath("BrellixClientState.json");
    ASSERT_TRUE(writer.writeFile(file, {"/Client/"}, "1.4.2"));

    const QJsonObject document = parseFile(file);
    EXPECT_EQ(document["info"].toObject()["version"].toString(), "1.4.2");
    const QJsonObject client = document["data"].toObject()["Client"].toObject();
    EXPECT_FALSE(client.contains("type")); // a top-level path carries no type text
    const QJsonArray order = client["childorder"].toArray();
    EXPECT_EQ(order.toVariantList(), QVariantList({"Volume", "Name", "Unset", "Prefs"}));

    const QJsonObject children = client["children"].toObject();
    EXPECT_EQ(children["Volume"].toObject(), QJsonObject({{"type", 10}, {"value", 7}}));
    EXPECT_EQ(children["Name"].toObject(), QJsonObject({{"type", 8}, {"string", "Deck A"}}));
    EXPECT_FALSE(children.contains("Unset")); // listed but without translator: no object
    const QJsonObject prefs = children["Prefs"].toObject();
    EXPECT_EQ(prefs["type"].toString(), "Node");
    EXPECT_EQ(prefs["children"].toObject()["Level"].toObject()["value"].toInt(), 42);
}

TEST_F(StateFiles, SavedValuesAreRestoredWhenTheTreeIsBuiltAgain)
{
    const QString file = dir.filePath("state.json");
    {
        ClientTree tree(map.get(), 7, "Deck A", 42);
        ASSERT_TRUE(StateSerializer(map, nullptr).writeFile(file, {"/Client/"}, "1.4.2"));
    }
    zul::refptr<StateMap> fresh = makeStateMap();
    zul::refptr<StateDeSerializer> reader = attach(fresh.get(), file);
    ASSERT_TRUE(reader);
    ClientTree rebuilt(fresh.get(), 1, "default", 5); // defaults lose against the saved values
    reader->reset();
    EXPECT_FALSE(fresh->deSerializer());

    EXPECT_EQ(intOf(fresh.get(), "/Client/Volume"), 7);
    EXPECT_EQ(textOf(fresh.get(), "/Client/Name"), "Deck A");
    EXPECT_EQ(intOf(fresh.get(), "/Client/Prefs/Level"), 42);
    // A property the file does not hold keeps the default it is created with.
    auto extra = rebuilt.client->createProperty("Extra", State::createIntegerWithValue(3, 0, 9),
                                                StateNode::Persistent);
    EXPECT_EQ(intOf(fresh.get(), "/Client/Extra"), 3);
}

TEST_F(StateFiles, SavedValueOfAnotherKindIsSkipped)
{
    const QString file = dir.filePath("state.json");
    {
        ClientTree tree(map.get(), 7, "Deck A", 42);
        ASSERT_TRUE(StateSerializer(map, nullptr).writeFile(file, {"/Client/"}, ""));
    }
    zul::refptr<StateMap> fresh = makeStateMap();
    zul::refptr<StateDeSerializer> reader = attach(fresh.get(), file, QString());
    ASSERT_TRUE(reader);
    auto node = zul::make_ref<StateNode>(nullptr, "Client", fresh.get(), 0);
    node->createProperty("Volume", State::makeString("text now"), StateNode::Persistent);
    EXPECT_EQ(textOf(fresh.get(), "/Client/Volume"), "text now");

    const QJsonObject stored =
        StateDeSerializer::findObjectForPath(reader->data(), "/Client/Volume");
    EXPECT_FALSE(reader->applyPropertyObject(stored, "/Client/Volume", false));
    // Forced onto a property without value, the stored kind is installed and read.
    EXPECT_TRUE(reader->applyPropertyObject(stored, "/Other/Volume", true));
    reader->reset();
    EXPECT_EQ(intOf(fresh.get(), "/Other/Volume"), 7);
}

TEST_F(StateFiles, WriteFailuresAreReportedAndLeaveTheOldFile)
{
    ClientTree tree(map.get(), 7, "Deck A", 42);
    StateSerializer writer(map, nullptr);
    const QString file = dir.filePath("state.json");
    ASSERT_TRUE(dir.writeFile("state.json", "old"));

    EXPECT_FALSE(writer.writeFile(file, {}, "1")); // no paths
    // A node whose child list is not a child list cannot be written.
    setInt(map.get(), "/Broken/children", 1);
    EXPECT_FALSE(writer.writeFile(file, {"/Client/", "/Broken/"}, "1"));
    EXPECT_EQ(dir.readFile("state.json"), QByteArray("old"));

    // The target is a folder, or its folder cannot be made (a file stands in its way): the file
    // cannot be written.
    EXPECT_FALSE(writer.writeFile(dir.path(), {"/Client/"}, "1"));
    EXPECT_FALSE(writer.writeFile(dir.filePath("state.json/inside/state.json"), {"/Client/"}, "1"));
    // A folder that is not there yet is made.
    EXPECT_TRUE(writer.writeFile(dir.filePath("missing/deeper/state.json"), {"/Client/"}, "1"));
    EXPECT_FALSE(dir.readFile("missing/deeper/state.json").isEmpty());

    // Replacing works and leaves no temporary file behind.
    ASSERT_TRUE(writer.writeFile(file, {"/Client/"}, "1"));
    EXPECT_NE(dir.readFile("state.json"), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"state.json"});
}

TEST_F(StateFiles, PathFormsAndPropertyPaths)
{
    ClientTree tree(map.get(), 7, "Deck A", 42);
    StateSerializer writer(map, nullptr);
    bool ok = false;
    // Without trailing "/" the path names a node whose child list does not exist: nothing written.
    QJsonObject document = writer.buildDocument({"/Client/Volume"}, "1", &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(document["data"].toObject().isEmpty());
    // A property path with its trailing "/" writes the property alone.
    document = writer.buildDocument({"/Client/Volume/"}, "1", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(document["data"].toObject()["Volume"].toObject()["value"].toInt(), 7);
    // A ping has no JSON form: it is left out with a warning instead of written.
    auto node = zul::make_ref<StateNode>(nullptr, "P", map.get(), 0);
    node->createProperty("Ping", PingTranslator::makeState(), StateNode::Persistent);
    node->createProperty("X", State::createIntegerWithValue(1, 0, 9), StateNode::Persistent);
    WarningCatcher catcher;
    document = writer.buildDocument({"/P/"}, "1", &ok);
    EXPECT_TRUE(ok);
    const QJsonObject p = document["data"].toObject()["P"].toObject();
    EXPECT_EQ(p["childorder"].toArray().size(), 2);
    EXPECT_EQ(p["children"].toObject().keys(), QStringList{"X"});
    EXPECT_TRUE(catcher.contains("no JSON form"));
}

class Rewriter : public StateTransformer
{
public:
    State transform(const QString& path, const State& state) override
    {
        seen.append(path);
        if (state.type() == StringTranslator::StateType)
            return State::makeString("rewritten");
        return state;
    }
    QStringList seen;
};

TEST_F(StateFiles, TransformerRewritesStoredStates)
{
    ClientTree tree(map.get(), 7, "Deck A", 42);
    Rewriter rewriter;
    bool ok = false;
    const QJsonObject document =
        StateSerializer(map, &rewriter).buildDocument({"/Client/"}, "", &ok);
    ASSERT_TRUE(ok);
    const QJsonObject children =
        document["data"].toObject()["Client"].toObject()["children"].toObject();
    EXPECT_EQ(children["Name"].toObject()["string"].toString(), "rewritten");
    EXPECT_EQ(children["Volume"].toObject()["value"].toInt(), 7);
    EXPECT_TRUE(rewriter.seen.contains("/Client/Name"));
    EXPECT_EQ(textOf(map.get(), "/Client/Name"), "Deck A"); // the live value is untouched
}

struct VersionCase
{
    const char* application;
    QByteArray file;
    bool accepted;
};

class StateFileVersions : public StateFiles, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(StateFileVersions, NewerFilesAreRefused)
{
    const VersionCase& c = GetParam();
    ASSERT_TRUE(dir.writeFile("v.json", c.file));
    zul::refptr<StateDeSerializer> reader = zul::make_ref<StateDeSerializer>(map, c.application);
    EXPECT_EQ(reader->setDocument(reader->readJsonFile(dir.filePath("v.json"))), c.accepted);
    EXPECT_EQ(reader->isLoaded(), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StateFileVersions,
    ::testing::Values(VersionCase{"1.9.9", R"({"info":{"version":"2.0"},"data":{}})", false},
                      VersionCase{"1.9", R"({"info":{"version":"1.10"},"data":{}})", false},
                      VersionCase{"1.10", R"({"info":{"version":"1.9"},"data":{}})", true},
                      VersionCase{"1.0.0", R"({"info":{"version":"1.0"},"data":{}})", true},
                      VersionCase{"1.0", R"({"data":{}})", false}, // a version is expected
                      VersionCase{"", R"({"info":{"version":"99"},"data":{}})", true},
                      VersionCase{"", "not json", true}, // no version check: empty data
                      VersionCase{"1.0", "not json", false}));

TEST_F(StateFiles, UnreadableFilesGiveAnEmptyObjectWithAWarning)
{
    zul::refptr<StateDeSerializer> reader = zul::make_ref<StateDeSerializer>(map, QString());
    ASSERT_TRUE(dir.writeFile("array.json", "[1,2]"));
    ASSERT_TRUE(dir.writeFile("broken.json", "{\"info\": "));
    WarningCatcher catcher;
    EXPECT_TRUE(reader->readJsonFile(dir.filePath("array.json")).isEmpty());
    EXPECT_EQ(reader->fileBytes(), QByteArray("[1,2]"));
    EXPECT_TRUE(reader->readJsonFile(dir.filePath("broken.json")).isEmpty());
    EXPECT_TRUE(reader->readJsonFile(dir.filePath("missing.json")).isEmpty());
    EXPECT_EQ(catcher.warnings().size(), 2);
}

TEST_F(StateFiles, FindObjectForPathWalksChildren)
{
    const QJsonObject data = QJsonDocument::fromJson(R"({
      "/": {"childorder": []},
      "Client": {"childorder": ["Prefs"], "children": {
          "Prefs": {"childorder": ["X"], "children": {"X": {"type": 10, "value": 1}}}}}})")
                                 .object();
    EXPECT_EQ(StateDeSerializer::findObjectForPath(data, "/Client/Prefs/X")["value"].toInt(), 1);
    EXPECT_EQ(StateDeSerializer::findObjectForPath(data, "Client/Prefs/X/")["value"].toInt(), 1);
    EXPECT_TRUE(
        StateDeSerializer::findObjectForPath(data, "/Client/Prefs")["childorder"].isArray());
    EXPECT_TRUE(StateDeSerializer::findObjectForPath(data, "/")["childorder"].isArray());
    EXPECT_TRUE(StateDeSerializer::findObjectForPath(data, "/Client/Nope").isEmpty());
    EXPECT_TRUE(StateDeSerializer::findObjectForPath(QJsonObject(), "/Client").isEmpty());
}

TEST_F(StateFiles, ApplyNodeObjectRebuildsTheSubtree)
{
    zul::refptr<StateDeSerializer> reader = zul::make_ref<StateDeSerializer>(map, QString());
    // The old list is replaced by the file's.
    setInt(map.get(), "/Pad/A", 0);
    prop(map.get(), "/Pad/children")->setState(State::makeChildList({"Old"}));
    const QJsonObject node = QJsonDocument::fromJson(R"({
      "childorder": ["A", "B", "Sub", "Ghost"],
      "children": {
        "A": {"type": 10, "value": 5},
        "B": {"type": 2.9999, "value": 1},
        "Sub": {"type": "Node", "childorder": ["T"], "children": {"T": {"type": 8, "string": "hi"}}},
        "Unlisted": {"type": 10, "value": 9}}})")
                                 .object();
    map->setDeSerializer(reader);
    EXPECT_TRUE(reader->applyNodeObject(node, "/Pad/"));
    reader->reset();

    EXPECT_EQ(childrenOf(map.get(), "/Pad/children"), QStringList({"A", "B", "Sub", "Ghost"}));
    const auto list = prop(map.get(), "/Pad/children")->translatorAs<ChildListTranslator>();
    EXPECT_EQ(list->childType(0), "10");
    EXPECT_EQ(list->childType(1), "3"); // 2.9999 rounds as 3
    EXPECT_EQ(list->childType(2), "Node");
    EXPECT_EQ(list->childType(3), "");
    EXPECT_EQ(intOf(map.get(), "/Pad/A"), 5);
    EXPECT_EQ(prop(map.get(), "/Pad/B")->getType(),
              -1); // stored type 2 does not match a new property
    EXPECT_EQ(textOf(map.get(), "/Pad/Sub/T"), "<no text>"); // new property: types differ
    EXPECT_EQ(childrenOf(map.get(), "/Pad/Sub/children"), QStringList({"T"}));
    EXPECT_EQ(childrenOf(map.get(), "/Pad/Ghost/children"), QStringList());
    EXPECT_FALSE(map->findProperty("/Pad/Unlisted"));
}

struct MalformedCase
{
    const char* name;
    const char* json;
};

class MalformedNodeObjects : public StateFiles, public ::testing::WithParamInterface<MalformedCase>
{
};

TEST_P(MalformedNodeObjects, AreRefusedWithAWarningBeforeAnythingChanges)
{
    zul::refptr<StateDeSerializer> reader = zul::make_ref<StateDeSerializer>(map, QString());
    const QJsonObject node = QJsonDocument::fromJson(GetParam().json).object();
    ASSERT_FALSE(node.isEmpty());
    WarningCatcher catcher;
    EXPECT_FALSE(reader->applyNodeObject(node, "/Pad/"));
    EXPECT_TRUE(catcher.contains("refused")) << catcher.warnings().join("|").toStdString();
    EXPECT_EQ(map->propertyCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedNodeObjects,
    ::testing::Values(
        MalformedCase{"PropertyObjectAsNode", R"({"type": 10, "value": 1})"},
        MalformedCase{"UnknownNodeType",
                      R"({"childorder": ["S"], "children": {"S": {"type": true}}})"},
        MalformedCase{"ChildNotAnObject", R"({"childorder": ["A"], "children": {"A": 5}})"},
        MalformedCase{"OrderNotAList", R"({"childorder": "A", "children": {}})"},
        MalformedCase{"NameNotAText", R"({"childorder": [1], "children": {}})"},
        MalformedCase{"ChildrenNotAnObject", R"({"childorder": [], "children": []})"},
        MalformedCase{
            "DeepChildBroken",
            R"({"childorder": ["S"], "children": {"S": {"childorder": ["T"], "children": {"T": "x"}}}})"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(StateFiles, KindsWithoutJsonFormAreNeverRead)
{
    zul::refptr<StateDeSerializer> reader = zul::make_ref<StateDeSerializer>(map, QString());
    auto node = zul::make_ref<StateNode>(nullptr, "N", map.get(), 0);
    WarningCatcher catcher;
    // The node's own child list stored as a property object: skipped, not handed to its translator.
    EXPECT_FALSE(reader->applyPropertyObject(QJsonObject({{"type", 6}}), "/N/children", false));
    EXPECT_FALSE(reader->applyPropertyObject(QJsonObject({{"type", 9}}), "/N/Ping", true));
    EXPECT_TRUE(catcher.contains("no JSON form"));
    EXPECT_EQ(prop(map.get(), "/N/children")->getType(), 6);
}

TEST_F(StateFiles, LoadNodePullsItsSubtreeAndDropsWhatTheFileLacks)
{
    const QString file = dir.filePath("debug.json");
    {
        auto debug = zul::make_ref<StateNode>(nullptr, "Debug", map.get(), 0);
        debug->createProperty("Kept", State::createIntegerWithValue(8, 0, 10),
                              StateNode::Persistent);
        auto sub = zul::make_ref<StateNode>(debug.get(), "Sub", map.get(), StateNode::AddToParent);
        sub->createProperty("Deep", State::createIntegerWithValue(9, 0, 10), StateNode::Persistent);
        ASSERT_TRUE(StateSerializer(map, nullptr).writeFile(file, {"/Debug/"}, "1.0.0"));
    }
    zul::refptr<StateMap> fresh = makeStateMap();
    auto debug = zul::make_ref<StateNode>(nullptr, "Debug", fresh.get(), 0);
    debug->createProperty("Kept", State::createIntegerWithValue(1, 0, 10), StateNode::Persistent);
    debug->createProperty("Gone", State::createIntegerWithValue(1, 0, 10), StateNode::Persistent);
    auto sub = zul::make_ref<StateNode>(debug.get(), "Sub", fresh.get(), StateNode::AddToParent);
    sub->createProperty("Deep", State::createIntegerWithValue(1, 0, 10), StateNode::Persistent);

    zul::refptr<StateDeSerializer> reader = attach(fresh.get(), file, "1.0.0");
    ASSERT_TRUE(reader);

    struct Progress : StateLoadProgress
    {
        void report(const QString& message, float) override { messages.append(message); }
        QStringList messages;
    } progress;
    EXPECT_TRUE(debug->loadState(1, &progress));
    reader->reset();

    EXPECT_EQ(intOf(fresh.get(), "/Debug/Kept"), 8);
    EXPECT_EQ(intOf(fresh.get(), "/Debug/Sub/Deep"), 9);
    EXPECT_EQ(childrenOf(fresh.get(), "/Debug/children"), QStringList({"Kept", "Sub"}));
    EXPECT_EQ(debug->persistentProperties().size(), 1u);
    EXPECT_EQ(progress.messages, QStringList({"Reading Sub..."}));

    // Without an attached document there is nothing to load.
    EXPECT_FALSE(debug->loadState(1, nullptr));
}

} // namespace
