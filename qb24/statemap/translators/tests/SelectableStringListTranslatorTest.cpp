#include "TextTranslatorsFixture.h"

#include "statemap/translators/StringListPayload.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace trtext {
namespace {

const std::string kSelectablePath = "/Test/Selectable";
const QStringList SEVEN = {"a", "b", "c", "d", "e", "f", "g"};
const QStringList NINE = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};

class SelectableStringListTranslatorTest : public TextTranslatorsTest
{
protected:
    zul::refptr<SelectableStringListTranslator> selectable(const QStringList& entries,
                                                           const QList<int>& marked,
                                                           bool canBeEmpty = false, int index = 0)
    {
        return create<SelectableStringListTranslator>(
            kSelectablePath,
            SelectableStringListTranslator::makeState(entries, index, 0, marked, canBeEmpty));
    }
};

TEST_F(SelectableStringListTranslatorTest, PayloadLayoutAndSelection)
{
    auto t = selectable(SEVEN, {3, 6});
    const State state = stateOf(kSelectablePath);
    EXPECT_EQ(state.type(), 5);
    EXPECT_EQ(state.read<int32_t>(44), 57); // table after 8 + 1 extension bytes
    EXPECT_EQ(state.read<int32_t>(52), 56);
    EXPECT_EQ(state.read<uint8_t>(56), 0x48);
    EXPECT_EQ(t->selection(), (QList<int>{3, 6}));
    EXPECT_EQ(t->selectedEntries(), (QStringList{"d", "g"}));
    EXPECT_EQ(t->entries(), SEVEN);
    EXPECT_EQ(t->property("selection").value<QList<int>>(), (QList<int>{3, 6}));
}

TEST_F(SelectableStringListTranslatorTest, SetSelection)
{
    struct Case
    {
        const char* name;
        QStringList entries;
        bool canBeEmpty;
        QList<int> request;
        QList<int> result;
    };
    const Case cases[] = {
        {"repeats and outside ignored", SEVEN, false, {6, 3, 3, 9}, {3, 6}},
        {"empty refused", SEVEN, false, {}, {1}},
        {"empty allowed", SEVEN, true, {}, {}},
        {"only outside clears", SEVEN, false, {-1, 7}, {}},
        {"second byte", NINE, false, {8}, {8}},
        {"all nine", NINE, false, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        auto t = selectable(c.entries, {1}, c.canBeEmpty);
        SignalLog log;
        log.watch(t.get(), &SelectableStringListTranslator::selectionChanged, "selection");
        t->setSelection(c.request);
        EXPECT_EQ(t->selection(), c.result) << c.name;
        EXPECT_EQ(log.count("selection"), c.result == QList<int>{1} ? 0 : 1) << c.name;
    }
    auto nine = selectable(NINE, {8});
    EXPECT_EQ(stateOf(kSelectablePath).read<uint8_t>(57), 1);
}

TEST_F(SelectableStringListTranslatorTest, SelectionCanBeEmptyIsSentOnlyWhenItChanges)
{
    auto t = selectable(SEVEN, {0});
    auto recorder = record(kSelectablePath);
    SignalLog log;
    log.watch(t.get(), &SelectableStringListTranslator::selectionCanBeEmptyChanged, "canBeEmpty");
    t->setProperty("selectionCanBeEmpty", false);
    EXPECT_TRUE(recorder->states.empty());
    t->setProperty("selectionCanBeEmpty", true);
    EXPECT_EQ(recorder->states.size(), 1u);
    EXPECT_TRUE(t->selectionCanBeEmpty());
    // The state-changed hook does not emit this one.
    EXPECT_EQ(log.count("canBeEmpty"), 0);
}

TEST_F(SelectableStringListTranslatorTest, StringListOperationsWorkOnTheKind)
{
    auto t = selectable(SEVEN, {2});
    t->setIndex(4);
    EXPECT_EQ(t->toString(), QStringLiteral("e"));
    t->incValue(1, 1, 0, false);
    EXPECT_EQ(t->index(), 5);
    EXPECT_EQ(t->selection(), (QList<int>{2}));
    EXPECT_EQ(stateOf(kSelectablePath).type(), 5);
}

TEST_F(SelectableStringListTranslatorTest, NewListsKeepTheKindAndTheMarkedTexts)
{
    auto t = selectable(SEVEN, {2, 3}, true);
    t->setEntries(QStringList{"d", "x", "c", "y", "z", "w", "v", "u", "t"});
    const State state = stateOf(kSelectablePath);
    EXPECT_EQ(state.type(), 5);
    EXPECT_EQ(m_map->getProperty(kSelectablePath)->translator().get(), t.get());
    EXPECT_EQ(t->selection(), (QList<int>{0, 2}));
    EXPECT_TRUE(t->selectionCanBeEmpty());
    EXPECT_EQ(state.read<int32_t>(44), 56 + 2);

    EXPECT_TRUE(t->removeEntry("d"));
    EXPECT_EQ(t->selectedEntries(), (QStringList{"c"}));
}

TEST_F(SelectableStringListTranslatorTest, JsonRoundTrip)
{
    auto t = selectable(SEVEN, {0, 2}, false, 1);
    QJsonObject json;
    t->toJson(json, t->getState());
    EXPECT_EQ(json, QJsonObject({{"string", "b"}, {"selection", QJsonArray{0, 2}}}));

    auto other = create<SelectableStringListTranslator>(
        "/Test/Other", SelectableStringListTranslator::makeState(SEVEN, 0, 0, {5}, false));
    other->fromJson(json);
    EXPECT_EQ(other->selection(), (QList<int>{0, 2}));
    EXPECT_EQ(other->index(), 1);

    // Numbers are truncated toward zero; ones that name no entry are ignored.
    other->fromJson(QJsonObject{{"selection", QJsonArray{3.7, 1e300, -2.5}}});
    EXPECT_EQ(other->selection(), (QList<int>{3}));
}

TEST_F(SelectableStringListTranslatorTest, SignalsInOrder)
{
    auto t = selectable(SEVEN, {});
    SignalLog log;
    log.watch(t.get(), &SelectableStringListTranslator::selectionChanged, "selection");
    log.watch(t.get(), &StringListTranslator::valueChanged, "value");
    log.watch(t.get(), &StringListTranslator::toggled, "toggled");
    log.watch(t.get(), &StringListTranslator::stringChanged, "string");
    log.watch(t.get(), &StringListTranslator::flashChanged, "flash");
    log.watch(t.get(), &StringListTranslator::editableChanged, "editable");
    log.watch(t.get(), &Translator::stateChanged, "state");
    t->setSelection({1});
    EXPECT_EQ(log.names, (std::vector<std::string>{"selection", "value", "toggled", "string",
                                                   "flash", "editable", "state"}));
}

TEST_F(SelectableStringListTranslatorTest, RequestsOfAnotherLengthAndOnOtherKinds)
{
    auto t = selectable(NINE, {0, 8});
    const State current = t->getState();

    // One byte for a list that needs two: the second byte is cleared.
    uint8_t* p = nullptr;
    State shortRequest(SelectableStringListTranslator::SelectionRequest, 1, p);
    p[0] = 0x02;
    const State applied = t->applyRequest(current, shortRequest);
    EXPECT_EQ(applied.read<uint8_t>(56), 0x02);
    EXPECT_EQ(applied.read<uint8_t>(57), 0x00);
    EXPECT_EQ(applied.size(), current.size());
    EXPECT_EQ(current.read<uint8_t>(57), 0x01) << "the current payload is never written";

    // Any request on a state of another kind leaves it unchanged.
    const State plain = State::makeStringList(0, 0, NINE, true);
    for (int32_t type : {int32_t(SelectableStringListTranslator::SelectionRequest),
                         int32_t(SelectableStringListTranslator::SelectionCanBeEmptyRequest)}) {
        uint8_t* q = nullptr;
        State request(type, 2, q);
        q[0] = q[1] = 0xff;
        const State result = t->applyRequest(plain, request);
        EXPECT_EQ(result.data(), plain.data()) << type;
    }
}

} // namespace
} // namespace trtext
