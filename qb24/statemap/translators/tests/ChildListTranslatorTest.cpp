#include "TextTranslatorsFixture.h"

#include <QtCore/QJsonObject>

namespace trtext {
namespace {

const std::string kChildrenPath = "/Test/children";

class ChildListTranslatorTest : public TextTranslatorsTest
{
protected:
    zul::refptr<ChildListTranslator> list(const State& initial = State::makeEmptyChildList())
    {
        return create<ChildListTranslator>(kChildrenPath, initial);
    }
};

QByteArray word(int32_t v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), 4);
}

TEST_F(ChildListTranslatorTest, AddChildAppendsAnEntry)
{
    auto t = list();
    SignalLog log;
    log.watch(t.get(), &ChildListTranslator::numChildrenChanged, "num");
    t->addChild("Deck1", "Node");

    const State state = stateOf(kChildrenPath);
    EXPECT_EQ(state.size(), 4 + 8 + 6 + 5);
    EXPECT_EQ(bytes(state),
              word(1) + word(6) + QByteArray("Deck1\0", 6) + word(5) + QByteArray("Node\0", 5));
    EXPECT_EQ(t->numChildren(), 1);
    EXPECT_EQ(t->children(), QStringList{"Deck1"});
    EXPECT_EQ(t->childType(0), QStringLiteral("Node"));
    // Once from the state-changed hook and once from addChild itself.
    EXPECT_EQ(log.count("num"), 2);

    t->addChild("Volume");
    EXPECT_EQ(t->childName(1), QStringLiteral("Volume"));
    EXPECT_FALSE(t->childType(1).isNull());
    EXPECT_TRUE(t->childType(1).isEmpty());
    EXPECT_EQ(stateOf(kChildrenPath).read<int32_t>(23 + 4 + 7), 0);

    // A name already listed is added again: the callers look first.
    t->addChild("Deck1", "Node");
    EXPECT_EQ(t->property("numEntries").toInt(), 3);
}

TEST_F(ChildListTranslatorTest, RemoveChildKeepsTheOrderOfTheOthers)
{
    auto t = list(State::makeChildList({"A", "B", "C"}));
    std::vector<QString> removed;
    QObject::connect(t.get(), &ChildListTranslator::childRemoved,
                     [&removed](QString id) { removed.push_back(id); });
    t->removeChild("B");
    EXPECT_EQ(t->children(), (QStringList{"A", "C"}));
    EXPECT_EQ(removed, std::vector<QString>{"B"});
    EXPECT_TRUE(stateOf(kChildrenPath).sameContent(State::makeChildList({"A", "C"})));

    SignalLog log;
    log.watch(t.get(), &ChildListTranslator::numChildrenChanged, "num");
    t->removeChild("Z");
    t->removeChild(QStringLiteral("Z"));
    EXPECT_TRUE(log.names.empty());
    EXPECT_EQ(removed.size(), 1u);

    t->removeChild(QStringLiteral("C"));
    EXPECT_EQ(t->children(), QStringList{"A"});
}

TEST_F(ChildListTranslatorTest, ReadsAtTheEdges)
{
    auto t = list(State::makeChildList({"A", "B", "C"}));
    EXPECT_TRUE(t->childName(3).isNull());
    EXPECT_TRUE(t->childName(-1).isNull());
    EXPECT_TRUE(t->childType(3).isNull());
    EXPECT_EQ(t->childName(2), QStringLiteral("C"));

    t->replaceState(State(ChildListTranslator::StateType));
    EXPECT_EQ(t->numChildren(), 0);
    EXPECT_TRUE(t->children().isEmpty());
}

TEST_F(ChildListTranslatorTest, ListsBuiltFromNames)
{
    struct Case
    {
        QStringList names;
        int size;
    };
    const Case cases[] = {
        {{"A", "BC"}, 33},
        {{QString::fromUtf8("\xC3\x84rger")}, 4 + 8 + 7 + 4},
        {{""}, 4 + 8 + 1 + 4},
    };
    for (const Case& c : cases) {
        auto t = list(State::makeChildList(c.names));
        EXPECT_EQ(stateOf(kChildrenPath).size(), c.size);
        EXPECT_EQ(t->children(), c.names);
        for (int i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(t->childType(i), QString());
    }
    EXPECT_EQ(stateOf(kChildrenPath).read<int32_t>(4), 1);
}

TEST_F(ChildListTranslatorTest, RequestsOnAListWithoutPayload)
{
    auto t = list(State(ChildListTranslator::StateType));
    t->addChild("X", "Node");
    EXPECT_EQ(t->children(), QStringList{"X"});
}

TEST_F(ChildListTranslatorTest, AnotherKind)
{
    auto t = list(State::makeChildList({"A"}));
    t->replaceState(State::createEmptyString());
    MessageCatcher messages;
    EXPECT_EQ(t->numChildren(), -1);
    EXPECT_FALSE(t->childName(0).isNull());
    EXPECT_TRUE(t->childName(0).isEmpty());
    EXPECT_TRUE(t->childType(0).isEmpty());
    EXPECT_TRUE(messages.contains(QtDebugMsg, "ChildList: Wrong Type"));

    uint8_t* p = nullptr;
    State request(ChildListTranslator::RemoveChildRequest, 4, p);
    std::memset(p, 0, 4);
    const State foreign = State::createEmptyString();
    EXPECT_EQ(t->applyRequest(foreign, request).data(), foreign.data());
}

TEST_F(ChildListTranslatorTest, MalformedPayloadsAndRequestsAreBounded)
{
    struct Case
    {
        const char* name;
        QByteArray payload;
        int children;
    };
    const Case cases[] = {
        {"huge count", word(0x7fffffff) + word(2) + QByteArray("A\0", 2) + word(0), 1},
        {"negative name size", word(2) + word(-8) + word(0), 0},
        {"name beyond payload", word(1) + word(1000) + "abc", 0},
        {"type beyond payload", word(1) + word(2) + QByteArray("A\0", 2) + word(99), 0},
        {"truncated second entry", word(2) + word(2) + QByteArray("A\0", 2) + word(0) + word(5), 1},
        {"name without zero", word(1) + word(3) + "abc" + word(0), 1},
        {"too short for a count", QByteArray("\1\0", 2), 0},
    };
    for (const Case& c : cases) {
        auto t = list(raw(ChildListTranslator::StateType, c.payload));
        EXPECT_EQ(t->numChildren(), c.children) << c.name;
        EXPECT_EQ(t->children().size(), c.children) << c.name;
        // Appending works on what could be read.
        t->addChild("Z");
        EXPECT_EQ(t->numChildren(), c.children + 1) << c.name;
        EXPECT_EQ(t->childName(c.children), QStringLiteral("Z")) << c.name;
        t->removeChild("Z");
        EXPECT_EQ(t->numChildren(), c.children) << c.name;
    }

    // Requests whose sizes do not match their bytes change nothing.
    auto t = list(State::makeChildList({"A"}));
    const State current = t->getState();
    for (const QByteArray& payload : {word(5) + word(0) + "ab", word(-1) + word(0),
                                      QByteArray("\1", 1), word(0x7fffffff) + word(0x7fffffff)}) {
        const State request = raw(ChildListTranslator::AddChildRequest, payload);
        EXPECT_EQ(t->applyRequest(current, request).data(), current.data());
    }
    for (int32_t k : {-1, 1, 1000}) {
        const State request = raw(ChildListTranslator::RemoveChildRequest, word(k));
        EXPECT_EQ(t->applyRequest(current, request).data(), current.data()) << k;
    }
}

TEST_F(ChildListTranslatorTest, NoJsonForm)
{
    auto t = list(State::makeChildList({"A"}));
    MessageCatcher messages;
    QJsonObject json{{"keep", 1}};
    t->toJson(json, t->getState());
    t->fromJson(QJsonObject{{"string", "x"}});
    EXPECT_EQ(json, QJsonObject({{"keep", 1}}));
    EXPECT_EQ(t->children(), QStringList{"A"});
    EXPECT_TRUE(messages.contains(QtCriticalMsg,
                                  "ChildListTranslator::toJson(...)  should never be called"));
    EXPECT_TRUE(messages.contains(QtCriticalMsg,
                                  "ChildListTranslator::fromJson(...)  should never be called"));
}

} // namespace
} // namespace trtext
