#include "TextTranslatorsFixture.h"

#include "statemap/translators/StringListPayload.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace trtext {
namespace {

const std::string kMapPath = "/Test/Map";

class StringMapTranslatorTest : public TextTranslatorsTest
{
protected:
    zul::refptr<StringMapTranslator> map(const QStringList& keysAndValues, int index = 0,
                                         int32_t maximum = -1)
    {
        return create<StringMapTranslator>(
            kMapPath, StringMapTranslator::makeState(keysAndValues, index, maximum));
    }

    static QJsonObject worked()
    {
        return QJsonDocument::fromJson(
                   R"({"data": [{"key": "a", "value": "1"}, {"key": "b", "value": "2"}], "selected": "b"})")
            .object();
    }

    std::vector<int32_t> offsets()
    {
        StringListPayload p(stateOf(kMapPath));
        std::vector<int32_t> list;
        for (int i = 0; i < p.count(); ++i)
            list.push_back(p.read32(p.tableOffset() + 4 * i));
        return list;
    }
};

TEST_F(StringMapTranslatorTest, FromJsonBuildsTheMapAndToJsonWritesItBack)
{
    auto t = map({});
    auto recorder = record(kMapPath);
    t->fromJson(worked());

    EXPECT_EQ(t->numEntries(), 2);
    EXPECT_EQ(t->key(1), QStringLiteral("b"));
    EXPECT_EQ(t->valueString(0), QStringLiteral("1"));
    EXPECT_EQ(t->index(), 1);
    EXPECT_EQ(t->toString(), QStringLiteral("b"));
    EXPECT_EQ(t->property("string").toString(), QStringLiteral("b"));
    EXPECT_EQ(t->entries(), (QStringList{"a", "1", "b", "2"}));
    EXPECT_EQ(stateOf(kMapPath).type(), 25);
    // Observers see the map grow pair by pair: three requests per pair and the selection.
    EXPECT_EQ(recorder->states.size(), 7u);

    QJsonObject json;
    t->toJson(json, State());
    EXPECT_EQ(json, worked());
}

TEST_F(StringMapTranslatorTest, AddAndRemovePairs)
{
    auto t = map({"a", "1", "b", "2"}, 1);
    t->addEntry();
    EXPECT_EQ(t->entries(), (QStringList{"a", "1", "b", "2", "", ""}));
    EXPECT_EQ(t->index(), 1);
    t->removeEntry(0);
    EXPECT_EQ(t->entries(), (QStringList{"b", "2", "", ""}));
    EXPECT_EQ(t->index(), 0);
    EXPECT_EQ(t->numEntries(), 2);

    // The payload is laid out as a fresh list would be.
    const State state = stateOf(kMapPath);
    EXPECT_EQ(state.size(), 56 + 4 * 4 + 2 + 2 + 1 + 1);
    EXPECT_EQ(offsets(), (std::vector<int32_t>{72, 74, 76, 77}));
}

TEST_F(StringMapTranslatorTest, AddPairShiftsOffsetsByEight)
{
    auto t = map({"a", "1", "b", "2"});
    const std::vector<int32_t> before = offsets();
    const int32_t oldSize = stateOf(kMapPath).size();
    t->addEntry();
    EXPECT_EQ(stateOf(kMapPath).size(), oldSize + 10);
    const std::vector<int32_t> after = offsets();
    ASSERT_EQ(after.size(), 6u);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i] + 8);
    EXPECT_EQ(after[4], oldSize + 8);
    EXPECT_EQ(after[5], oldSize + 9);
}

TEST_F(StringMapTranslatorTest, SetKeyAndValueReplaceTheirEntry)
{
    struct Case
    {
        const char* name;
        bool key;
        uint pair;
        QString text;
        QStringList entries;
        int growth;
    };
    const Case cases[] = {
        {"longer key", true, 0, "xyz", {"xyz", "1", "b", "2"}, 2},
        {"shorter value", false, 1, "", {"a", "1", "b", ""}, -1},
        {"non-ascii value",
         false,
         0,
         QString::fromUtf8("\xC3\x84"),
         {"a", QString::fromUtf8("\xC3\x84"), "b", "2"},
         1},
        {"pair outside", true, 2, "q", {"a", "1", "b", "2"}, 0},
    };
    for (const Case& c : cases) {
        auto t = map({"a", "1", "b", "2"});
        const std::vector<int32_t> before = offsets();
        const int32_t oldSize = stateOf(kMapPath).size();
        if (c.key)
            t->setKey(c.pair, c.text);
        else
            t->setValueString(c.pair, c.text);
        EXPECT_EQ(t->entries(), c.entries) << c.name;
        EXPECT_EQ(stateOf(kMapPath).size(), oldSize + c.growth) << c.name;
        const int replaced = int(2 * c.pair) + (c.key ? 0 : 1);
        const std::vector<int32_t> after = offsets();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(after[size_t(i)], before[size_t(i)] + (i > replaced ? c.growth : 0))
                << c.name << " " << i;
    }
}

TEST_F(StringMapTranslatorTest, MaximumOfPairs)
{
    auto t = map({"a", "1", "b", "2"}, 0, 2);
    auto recorder = record(kMapPath);
    t->addEntry();
    EXPECT_TRUE(recorder->states.empty());
    t->removeEntry(1);
    t->addEntry();
    EXPECT_EQ(t->numEntries(), 2);
    EXPECT_EQ(t->entries(), (QStringList{"a", "1", "", ""}));

    // fromJson keeps the maximum: only two of three pairs come in.
    t->fromJson(
        QJsonObject{{"data", QJsonArray{QJsonObject{{"key", "x"}}, QJsonObject{{"key", "y"}},
                                        QJsonObject{{"key", "z"}}}},
                    {"selected", "z"}});
    EXPECT_EQ(t->entries(), (QStringList{"x", "", "y", ""}));
    EXPECT_EQ(t->index(), 0);
    EXPECT_EQ(stateOf(kMapPath).read<int32_t>(StringMapTranslator::MaximumPairsOffset), 2);
}

TEST_F(StringMapTranslatorTest, ReadsOutsideThePairsAreEmpty)
{
    auto t = map({"a", "1", "b", "2"});
    EXPECT_EQ(t->key(5), QString());
    EXPECT_EQ(t->valueString(2), QString());
    EXPECT_EQ(t->key(uint(-1)), QString());
    auto recorder = record(kMapPath);
    t->removeEntry(uint(-1));
    t->setKey(7, "x");
    EXPECT_TRUE(recorder->states.empty());
}

TEST_F(StringMapTranslatorTest, StringWriteSelectsByKey)
{
    auto t = map({"a", "1", "b", "2"});
    t->setProperty("string", "b");
    EXPECT_EQ(t->index(), 1);
    t->setProperty("string", "1");
    EXPECT_EQ(t->index(), 1);
    // Controller steps count pairs.
    t->decValue(1, 0, 1, false);
    EXPECT_EQ(t->index(), 0);
    EXPECT_FLOAT_EQ(t->value(), 0.0f);
}

TEST_F(StringMapTranslatorTest, EmptyStateAndOtherKinds)
{
    auto t = map({"a", "1"});
    t->replaceState(State(StringMapTranslator::StateType));
    auto recorder = record(kMapPath);
    t->addEntry();
    t->setKey(0, "x");
    t->setValueString(0, "x");
    t->removeEntry(0);
    EXPECT_TRUE(recorder->states.empty());
    EXPECT_EQ(t->toString(), QString());
    EXPECT_EQ(t->key(0), QString());

    // From another kind the map is rebuilt without maximum.
    t->replaceState(State::createEmptyString());
    MessageCatcher messages;
    t->fromJson(worked());
    EXPECT_TRUE(messages.contains(QtDebugMsg, "StringMap: Wrong Type"));
    EXPECT_EQ(t->numEntries(), 2);
    EXPECT_EQ(t->getState().read<int32_t>(StringMapTranslator::MaximumPairsOffset), -1);
}

TEST_F(StringMapTranslatorTest, ElementsThatAreNoObjectsGiveEmptyPairs)
{
    auto t = map({});
    t->fromJson(
        QJsonObject{{"data", QJsonArray{1, "text", QJsonObject{{"key", "k"}, {"value", "v"}}}}});
    EXPECT_EQ(t->entries(), (QStringList{"", "", "", "", "k", "v"}));
}

TEST_F(StringMapTranslatorTest, NewListsKeepTheKindAndTheMaximum)
{
    auto t = map({"a", "1"}, 0, 3);
    t->setQStringListWithIndex(QStringList{"k", "v", "odd"}, 1, 1);
    const State state = stateOf(kMapPath);
    EXPECT_EQ(state.type(), 25);
    EXPECT_EQ(m_map->getProperty(kMapPath)->translator().get(), t.get());
    EXPECT_EQ(t->entries(), (QStringList{"k", "v", "odd", ""}));
    EXPECT_EQ(t->index(), 1);
    EXPECT_EQ(t->defaultIndex(), 1);
    EXPECT_EQ(state.read<int32_t>(StringMapTranslator::MaximumPairsOffset), 3);
}

TEST_F(StringMapTranslatorTest, JsonPairsAreBounded)
{
    QJsonArray data;
    for (int i = 0; i < StringMapTranslator::MaxJsonPairs + 5; ++i)
        data.append(QJsonObject{{"key", QString::number(i)}, {"value", "v"}});
    auto t = map({});
    MessageCatcher messages;
    t->fromJson(QJsonObject{{"data", data}, {"selected", "7"}});
    EXPECT_EQ(t->numEntries(), StringMapTranslator::MaxJsonPairs);
    EXPECT_EQ(t->index(), 7);
}

} // namespace
} // namespace trtext
