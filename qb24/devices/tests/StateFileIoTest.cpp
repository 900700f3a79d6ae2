// Reading JSON state files into a deserializer and writing the property lines of a subtree, with
// real files in a temporary folder.
#include "devices/PropertyFile.h"
#include "statemap/io/StateDeSerializer.h"
#include "statemap/tree/StateNode.h"

#include "HostTestSupport.h"
#include "testsupport/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

struct ReadCase
{
    const char* name;
    QByteArray content;
    QStringList expectedKeys;
};

class ReadJsonFile : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(ReadJsonFile, GivesTheTopLevelObjectAndKeepsTheBytes)
{
    qbtest::TempDir dir;
    ASSERT_TRUE(dir.writeFile("state.json", GetParam().content));
    zul::refptr<StateMap> map = hosttest::makeStateMap();
    zul::refptr<StateDeSerializer> reader =
        zul::make_ref<StateDeSerializer>(map, QStringLiteral("1"));

    const QJsonObject object = reader->readJsonFile(dir.filePath("state.json"));

    QStringList keys = object.keys();
    keys.sort();
    EXPECT_EQ(keys, GetParam().expectedKeys);
    EXPECT_EQ(reader->fileBytes(), GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(Files, ReadJsonFile,
                         ::testing::Values(ReadCase{"StateDocument",
                                                    "{\"info\":{\"version\":\"1\"},\"data\":{}}\n",
                                                    {"data", "info"}},
                                           ReadCase{"TopLevelArray", "[1,2]", {}},
                                           ReadCase{"Empty", "", {}},
                                           ReadCase{"NotJson", "{\"info\": ", {}}),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ReadJsonFileMissing, GivesAnEmptyObject)
{
    qbtest::TempDir dir;
    zul::refptr<StateMap> map = hosttest::makeStateMap();
    zul::refptr<StateDeSerializer> reader =
        zul::make_ref<StateDeSerializer>(map, QStringLiteral("1"));
    EXPECT_TRUE(reader->readJsonFile(dir.filePath("missing.json")).isEmpty());
}

// A small tree: /Scheme with two texts and the child node /Scheme/Deck with a number.
class WritePropertyFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scheme = zul::make_ref<StateNode>(nullptr, "Scheme", map.get(), 0);
        scheme->createProperty("Background", State::makeString("#101010"), StateNode::Persistent);
        scheme->createProperty("Accent", State::makeString("orange"), StateNode::Persistent);
        deck = zul::make_ref<StateNode>(scheme.get(), "Deck", map.get(), StateNode::AddToParent);
        deck->createProperty("Level", State::createIntegerWithValue(7, 0, 10),
                             StateNode::Persistent);
    }

    qbtest::TempDir dir;
    zul::refptr<StateMap> map = hosttest::makeStateMap();
    zul::refptr<StateNode> scheme;
    zul::refptr<StateNode> deck;
};

TEST_F(WritePropertyFile, WritesOneLinePerPropertyDescendingIntoChildren)
{
    const QString path = dir.filePath("Dark.scheme");
    ASSERT_TRUE(writePropertyFile(path, *map, QStringLiteral("/Scheme/")));
    const QStringList lines =
        QString::fromUtf8(dir.readFile("Dark.scheme")).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines, QStringList({"/Scheme/Background\t#101010", "/Scheme/Accent\torange",
                                  "/Scheme/Deck/Level\t7"}));
}

TEST_F(WritePropertyFile, TruncatesAnExistingFile)
{
    ASSERT_TRUE(dir.writeFile("Dark.scheme", QByteArray(4096, 'x')));
    ASSERT_TRUE(
        writePropertyFile(dir.filePath("Dark.scheme"), *map, QStringLiteral("/Scheme/Deck/")));
    EXPECT_EQ(dir.readFile("Dark.scheme"), QByteArray("/Scheme/Deck/Level\t7\n"));
}

TEST_F(WritePropertyFile, FailsWithoutCreatingAnythingWhenTheFolderIsMissing)
{
    const QString path = dir.filePath("NoSuchFolder/Dark.scheme");
    EXPECT_FALSE(writePropertyFile(path, *map, QStringLiteral("/Scheme/")));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("NoSuchFolder")));
}

} // namespace
