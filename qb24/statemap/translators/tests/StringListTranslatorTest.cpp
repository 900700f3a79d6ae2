#include "TextTranslatorsFixture.h"

#include "statemap/translators/StringListPayload.h"

#include <QtCore/QJsonObject>

#include <cmath>
#include <limits>

namespace trtext {
namespace {

const std::string kListPath = "/Test/List";

class StringListTranslatorTest : public TextTranslatorsTest
{
protected:
    zul::refptr<StringListTranslator> list(const QStringList& entries, int index = 0,
                                           int defaultIndex = 0, bool wrap = true)
    {
        return create<StringListTranslator>(
            kListPath, State::makeStringList(index, defaultIndex, entries, wrap));
    }
    StringListPayload payload() { return StringListPayload(stateOf(kListPath)); }
};

const QStringList ABC = {"A", "B", "C"};
const QStringList FIVE = {"0", "1", "2", "3", "4"};

TEST_F(StringListTranslatorTest, ListWithIndexReadsBack)
{
    auto t = create<StringListTranslator>(kListPath, State::makeStringList(QStringList{"x"}));
    t->setQStringListWithIndex(ABC, 1, 2);

    EXPECT_EQ(t->numEntries(), 3);
    EXPECT_EQ(t->toString(), QStringLiteral("B"));
    EXPECT_FLOAT_EQ(t->value(), 0.5f);
    EXPECT_EQ(t->defaultIndex(), 2);
    EXPECT_FLOAT_EQ(t->defaultValue(), 1.0f);
    EXPECT_TRUE(t->editable());
    EXPECT_EQ(stateOf(kListPath).size(), 48 + 12 + 6);
    EXPECT_EQ(t->entries(), ABC);
    EXPECT_EQ(t->joinedEntries(), QStringLiteral("A,B,C"));
    EXPECT_EQ(t->translatedEntries(),
              (QStringList{"PropertyValue", "PropertyValue", "PropertyValue"}));
    EXPECT_EQ(t->translatedString(), QStringLiteral("StateTranslator"));
    EXPECT_STREQ(t->valueType(), "DiscreteValue");
    EXPECT_TRUE(t->state());
    EXPECT_FLOAT_EQ(t->unnormalized(), 1.0f);
}

TEST_F(StringListTranslatorTest, SetValueSelectsTheNearestEntry)
{
    struct Case
    {
        QStringList entries;
        float value;
        int index;
    };
    const Case cases[] = {
        {ABC, 0.74f, 1},
        {ABC, 0.76f, 2},
        {ABC, -3.0f, 0},
        {ABC, 7.0f, 2},
        {ABC, std::numeric_limits<float>::quiet_NaN(), 0},
        {QStringList{"only"}, 1.0f, 0},
        {FIVE, 0.5f, 2},
    };
    for (const Case& c : cases) {
        auto t = list(c.entries, c.entries.size() - 1);
        t->setValue(c.value, 0, 0);
        EXPECT_EQ(t->index(), c.index) << c.value;
    }
    auto one = list(QStringList{"only"});
    EXPECT_FLOAT_EQ(one->value(), 0.0f);
}

TEST_F(StringListTranslatorTest, SetValueCarriesTakeOverAndChangeType)
{
    auto t = list(ABC);
    t->setValue(1.0f, 7, 9);
    EXPECT_EQ(payload().index(), 2);
    EXPECT_EQ(payload().takeOverType(), 7);
    EXPECT_EQ(t->lastChangeType(), 9);

    // Take-over type -1 moves the index but leaves the header alone.
    t->setValue(0.0f, uint(-1), 4);
    EXPECT_EQ(payload().index(), 0);
    EXPECT_EQ(payload().takeOverType(), 7);
    EXPECT_EQ(t->lastChangeType(), 9);
}

TEST_F(StringListTranslatorTest, StepsStopAtTheLimitOrWrap)
{
    struct Case
    {
        const char* name;
        QStringList entries;
        bool wrap;
        int start;
        bool up;
        float limit;
        float otherLimit;
        bool roundRobin;
        int index;
    };
    const Case cases[] = {
        {"five stop at top", FIVE, true, 4, true, 1.0f, 0.0f, false, 4},
        {"five wrap to low 0", FIVE, true, 4, true, 1.0f, 0.0f, true, 0},
        {"five wrap to low 0.5", FIVE, true, 4, true, 1.0f, 0.5f, true, 2},
        {"five limit 0.6 top 2", FIVE, true, 1, true, 0.6f, 0.0f, false, 2},
        {"five limit 0.6 stays", FIVE, true, 2, true, 0.6f, 0.0f, false, 2},
        {"abc wrap", ABC, true, 2, true, 1.0f, 0.0f, true, 0},
        {"abc no round robin", ABC, true, 2, true, 1.0f, 0.0f, false, 2},
        {"abc no wrap flag", ABC, false, 2, true, 1.0f, 0.0f, true, 2},
        {"abc up", ABC, true, 0, true, 1.0f, 0.0f, false, 1},
        {"abc down stays at 0", ABC, true, 0, false, 0.0f, 1.0f, false, 0},
        {"abc down wraps to high", ABC, true, 0, false, 0.0f, 1.0f, true, 2},
        {"abc down", ABC, true, 2, false, 0.0f, 1.0f, false, 1},
        {"five down bottom 0.5", FIVE, true, 2, false, 0.5f, 1.0f, false, 2},
        {"empty list", QStringList{}, true, 0, true, 1.0f, 0.0f, true, 0},
    };
    for (const Case& c : cases) {
        auto t = list(c.entries, c.start, 0, c.wrap);
        auto recorder = record(kListPath);
        if (c.up)
            t->incValue(1.0f, c.limit, c.otherLimit, c.roundRobin);
        else
            t->decValue(1.0f, c.limit, c.otherLimit, c.roundRobin);
        // A step always sends its request, also when the index stays.
        EXPECT_EQ(recorder->states.size(), 1u) << c.name;
        EXPECT_EQ(payload().index(), c.index) << c.name;
        EXPECT_EQ(t->lastChangeType(), c.up ? 1 : 2) << c.name;
        EXPECT_EQ(payload().takeOverType(), 0) << c.name;
        m_map->getProperty(kListPath)->removeObserver(recorder.get());
    }
}

TEST_F(StringListTranslatorTest, StringWriteSelectsAnEntry)
{
    auto t = list(ABC);
    auto recorder = record(kListPath);
    EXPECT_TRUE(t->setProperty("string", QStringLiteral("C")));
    EXPECT_EQ(t->index(), 2);
    EXPECT_EQ(t->lastChangeType(), -1);
    t->setString(QStringLiteral("D"));
    EXPECT_EQ(t->index(), 2);
    EXPECT_EQ(recorder->states.size(), 1u);
}

TEST_F(StringListTranslatorTest, SetIndexOutsideTheListChangesNothing)
{
    auto t = list(ABC, 1);
    auto recorder = record(kListPath);
    for (int i : {-1, 3, 100})
        t->setIndex(i);
    EXPECT_TRUE(recorder->states.empty());
}

TEST_F(StringListTranslatorTest, StoreRestoreAndDefault)
{
    auto t = list(ABC, 2, 1);
    t->storeState();
    t->setIndex(0);
    EXPECT_EQ(t->index(), 0);
    t->restoreState();
    EXPECT_EQ(t->index(), 2);
    EXPECT_EQ(t->lastChangeType(), -1);
    t->setValueToDefault();
    EXPECT_EQ(t->index(), 1);
    EXPECT_EQ(t->lastChangeType(), 3);
}

TEST_F(StringListTranslatorTest, QtPropertyWrites)
{
    struct Case
    {
        const char* property;
        QVariant value;
        int index;
    };
    const Case cases[] = {
        {"index", 2, 2},    {"unnormalized", 1, 1}, {"value", 1.0f, 2},
        {"value", 0.2f, 0}, {"state", true, 2},     {"state", false, 0},
    };
    auto t = list(ABC, 1);
    for (const Case& c : cases) {
        EXPECT_TRUE(t->setProperty(c.property, c.value)) << c.property;
        EXPECT_EQ(t->property("index").toInt(), c.index) << c.property;
    }
    t->setProperty("editable", false);
    EXPECT_FALSE(t->property("editable").toBool());
    t->setProperty("entries", QStringList{"x", "y"});
    EXPECT_EQ(t->property("entries").toStringList(), (QStringList{"x", "y"}));
    EXPECT_EQ(t->property("numEntries").toInt(), 2);
}

TEST_F(StringListTranslatorTest, NewListResetsTheHeader)
{
    auto t = list(ABC, 1);
    t->setEditable(false);
    t->storeState();
    t->incValue(1.0f, 1.0f, 0.0f, false);
    ASSERT_EQ(t->lastChangeType(), 1);
    t->setEntries(QStringList{"p", "q"});
    const StringListPayload p = payload();
    EXPECT_EQ(p.changeType(), 0);
    EXPECT_EQ(p.takeOverType(), 0);
    EXPECT_TRUE(p.editable());
    EXPECT_EQ(p.storedIndex(), 0);
    EXPECT_EQ(p.index(), 0);
    EXPECT_TRUE(p.wrap());
}

TEST_F(StringListTranslatorTest, RemoveAndAddEntryKeepTheSelection)
{
    struct Case
    {
        const char* remove;
        QStringList rest;
        int index;
        QString text;
    };
    const Case cases[] = {
        {"A", {"B", "C"}, 1, "C"},
        {"C", {"A", "B"}, 2, ""},
        {"B", {"A", "C"}, 1, "C"},
    };
    for (const Case& c : cases) {
        auto t = list(ABC, 2, 2);
        EXPECT_TRUE(t->removeEntry(c.remove)) << c.remove;
        EXPECT_EQ(t->entries(), c.rest) << c.remove;
        EXPECT_EQ(t->index(), c.index) << c.remove;
        EXPECT_EQ(t->toString(), c.text) << c.remove;
        EXPECT_EQ(t->defaultIndex(), 2) << c.remove;
    }
    auto t = list(ABC, 1);
    EXPECT_FALSE(t->removeEntry("Z"));
    t->addEntry("D");
    EXPECT_EQ(t->entries(), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(t->toString(), QStringLiteral("B"));
}

TEST_F(StringListTranslatorTest, JsonRoundTrip)
{
    auto t = list(ABC, 1);
    QJsonObject json;
    t->toJson(json, t->getState());
    EXPECT_EQ(json, QJsonObject({{"string", "B"}}));

    auto recorder = record(kListPath);
    t->fromJson(json);
    EXPECT_TRUE(recorder->states.empty());

    auto other = create<StringListTranslator>("/Test/Other", State::makeStringList(ABC));
    other->fromJson(json);
    EXPECT_EQ(other->index(), 1);

    // An index outside the list, or another kind, saves an empty text.
    QJsonObject outside;
    t->toJson(outside, State::makeStringList(5, 0, ABC, true));
    EXPECT_EQ(outside.value("string").toString(), QString());
    QJsonObject foreign;
    t->toJson(foreign, State::createEmptyString());
    EXPECT_EQ(foreign.value("string").toString(), QString());
}

TEST_F(StringListTranslatorTest, EmptyFirstEntryIsAnEntry)
{
    auto t = create<StringListTranslator>(
        kListPath, State::makeStringListFromBytes(1, 0, QByteArray("\0x\0", 3), 0, true));
    EXPECT_EQ(t->entries(), (QStringList{"", "x"}));
    EXPECT_EQ(t->toString(), QStringLiteral("x"));
}

TEST_F(StringListTranslatorTest, SignalsInOrder)
{
    auto t = list(ABC);
    SignalLog log;
    log.watch(t.get(), &StringListTranslator::valueChanged, "value");
    log.watch(t.get(), &StringListTranslator::toggled, "toggled");
    log.watch(t.get(), &StringListTranslator::stringChanged, "string");
    log.watch(t.get(), &StringListTranslator::flashChanged, "flash");
    log.watch(t.get(), &StringListTranslator::editableChanged, "editable");
    log.watch(t.get(), &Translator::stateChanged, "state");
    t->setIndex(1);
    EXPECT_EQ(log.names, (std::vector<std::string>{"value", "toggled", "string", "flash",
                                                   "editable", "state"}));
}

TEST_F(StringListTranslatorTest, ControllerInterface)
{
    auto t = list(ABC, 1);
    QObject* object = t.get();
    auto* controller = qobject_cast<ExternalControllerTranslator*>(object);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller, object->qt_metacast("ExternalControllerTranslator"));
    controller->incValue(1.0f, 1.0f, 0.0f, false, false, 0.0);
    EXPECT_FLOAT_EQ(controller->value(), 1.0f);
    EXPECT_EQ(controller->string(), QStringLiteral("C"));
    EXPECT_FALSE(controller->flashing());
    controller->setFlashing(true);
    EXPECT_FALSE(controller->flashing());
    EXPECT_EQ(controller->learnedExpression(), QString());
    EXPECT_EQ(controller->lastChangeTime(), 0.0);
}

TEST_F(StringListTranslatorTest, AnotherKindReadsNeutralAndSendsNothing)
{
    auto t = list(ABC, 1);
    t->replaceState(State::createEmptyString());
    auto recorder = record(kListPath);
    MessageCatcher messages;

    EXPECT_EQ(t->index(), -1);
    EXPECT_EQ(t->defaultIndex(), -1);
    EXPECT_EQ(t->numEntries(), 0);
    EXPECT_TRUE(t->editable());
    EXPECT_FALSE(t->state());
    EXPECT_EQ(t->toString(), QString());
    EXPECT_TRUE(t->entries().isEmpty());
    t->setIndex(0);
    t->setValue(1.0f);
    t->incValue(1, 1, 0, true);
    t->decValue(1, 0, 1, true);
    t->setValueToDefault();
    t->storeState();
    t->restoreState();
    EXPECT_TRUE(recorder->states.empty());
    EXPECT_TRUE(messages.contains(QtDebugMsg, "StringList: Wrong Type"));
}

TEST_F(StringListTranslatorTest, EmptyStateReadsNeutral)
{
    auto t = list(ABC);
    t->replaceState(State(StringListTranslator::StateType));
    EXPECT_EQ(t->index(), -1);
    EXPECT_EQ(t->numEntries(), 0);
    EXPECT_FLOAT_EQ(t->value(), 0.0f);
    EXPECT_TRUE(t->editable());
    EXPECT_EQ(t->lastChangeType(), 0);
}

// A payload of the string-list layout with chosen header words and raw tail bytes.
QByteArray listBytes(int32_t count, int32_t index, int32_t tableOffset, const QByteArray& tail)
{
    QByteArray b(48, '\0');
    auto put = [&b](int at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
    put(24, count);
    put(32, index);
    put(44, tableOffset);
    b[40] = 1;
    return b + tail;
}

QByteArray word(int32_t v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), 4);
}

TEST_F(StringListTranslatorTest, MalformedPayloadsNeverReadOutOfBounds)
{
    struct Case
    {
        const char* name;
        QByteArray payload;
        int entries;
    };
    const Case cases[] = {
        {"huge count", listBytes(0x7fffffff, 0, 48, word(52) + "a"), 1},
        {"negative count", listBytes(-5, 0, 48, QByteArray()), 0},
        {"table beyond payload", listBytes(1, 0, 4000, word(52)), 0},
        {"table before header", listBytes(1, 0, 8, word(52)), 0},
        {"offset beyond payload", listBytes(2, 0, 48, word(56) + word(9999)), 2},
        {"text without zero", listBytes(1, 0, 48, word(52) + "abc"), 1},
        {"index at int max", listBytes(1, 0x7fffffff, 48, word(52) + QByteArray("a\0", 2)), 1},
        {"index at int min", listBytes(1, int32_t(0x80000000), 48, word(52) + QByteArray("a\0", 2)),
         1},
        {"short payload", QByteArray(20, '\x7f'), 0},
    };
    for (const Case& c : cases) {
        auto t =
            create<StringListTranslator>(kListPath, raw(StringListTranslator::StateType, c.payload));
        EXPECT_EQ(t->entries().size(), c.entries) << c.name;
        t->toString();
        t->translatedEntries();
        t->value();
        t->incValue(1, 1, 0, true);
        t->decValue(1, 0, 1, true);
        t->incValue(1, 1, 0, false);
        t->decValue(1, 0, 1, false);
        t->setValue(0.5f);
        QJsonObject json;
        t->toJson(json, t->getState());
        t->fromJson(QJsonObject{{"string", "a"}});
    }
}

} // namespace
} // namespace trtext
