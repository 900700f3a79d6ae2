#include "RecordingObserver.h"

#include "dsp/framework/yqDSPProxy.h"

#include <gtest/gtest.h>

#include <cstring>

namespace dsptest {
namespace {

// The parameter table of an accent module: two named typed parameters and unnamed data items.
const yqParameterRecord kAccentTable[] = {
    {0, "AccentDepth", 0, 0.25f, "Accent Depth", nullptr, "", 0},
    {1, "GrooveDepth", 0, 0.5f, "Groove Depth", nullptr, "", 2},
    {2, "Data2", yqFourCC("text"), 0.75f, " ", nullptr, "", 0},
    {3, nullptr, 0, 0.125f, " ", nullptr, "", 0},
    {4, "Data4", 0, 1.0f, " ", nullptr, "", 0},
    {5, "Data5", 0, 0.0f, " ", nullptr, "", 0},
    {6, "Data6", 0, 0.0f, " ", nullptr, "", 0},
    {7, "Data7", 0, 0.0f, " ", nullptr, "", 0},
};

class AccentModule : public yqDSP
{
public:
    explicit AccentModule(yqDSP_Parent* parent = nullptr) : yqDSP(parent, nullptr)
    {
        initParameters(kAccentTable, 2, 8);
    }
};

TEST(yqDSP, ParametersStartAtTheirDefaultsAndAreCountedByView)
{
    AccentModule m;
    EXPECT_EQ(m.parameterCount(0), 2);
    EXPECT_EQ(m.parameterCount(1), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(m.getParameter(i), kAccentTable[i].defaultValue) << i;
    EXPECT_EQ(m.parameterInfo(1), &kAccentTable[1]);
    // Indices outside the table neither crash nor answer a record.
    EXPECT_EQ(m.parameterInfo(8), nullptr);
    EXPECT_EQ(m.parameterInfo(-1), nullptr);
    m.setParameter(8, 0.5f);
    m.setParameter(-3, 0.5f);
    EXPECT_FLOAT_EQ(m.getParameter(8), 0.0f);
    EXPECT_FLOAT_EQ(m.getParameter(-3), 0.0f);
}

TEST(yqDSP, FindParameterSearchesFromTheHintAndWraps)
{
    AccentModule m;
    const struct Case
    {
        const char* name;
        int hint;
        int expected;
    } cases[] = {
        {"GrooveDepth", 1, 1}, {"AccentDepth", 1, 0}, {"AccentDepth", 8, 0}, {"AccentDepth", -4, 0},
        {"Data7", 7, 7},       {"Missing", 0, -1},    {nullptr, 0, -1},      {"", 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.findParameter(c.name, c.hint), c.expected)
            << (c.name ? c.name : "null") << " " << c.hint;

    TableModule empty(0);
    EXPECT_EQ(empty.findParameter("P0", 0), -1);
}

TEST(yqDSP, AttributesAreTheNamedParametersInNameOrder)
{
    AccentModule m;
    std::vector<std::string> names;
    for (zul::INode::IAttribute* a : m.attributes()) {
        auto* p = dynamic_cast<yqDSP::yqParameter*>(a);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->module, static_cast<zulPlugin::IDSPInterface*>(&m));
        names.push_back(kAccentTable[p->index].name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"AccentDepth", "Data2", "Data4", "Data5", "Data6",
                                               "Data7", "GrooveDepth"}));
    EXPECT_TRUE(m.hasAttribute("GrooveDepth"));
    EXPECT_FALSE(m.hasAttribute("Groove"));
    EXPECT_EQ(dynamic_cast<yqDSP::yqParameter*>(m.attribute("Data4"))->index, 4);
    EXPECT_EQ(m.attribute("nothing"), nullptr);
}

TEST(yqDSP, SetParameterNotifiesOnceAndResetIsSilent)
{
    AccentModule m;
    m.setParameter(1, 0.9f); // no observer: stored only
    EXPECT_FLOAT_EQ(m.getParameter(1), 0.9f);

    auto* observer = new RecordingObserver;
    m.setObserver(observer); // owned by the module from now on
    m.setParameter(0, 0.6f);
    ASSERT_EQ(observer->seen().size(), 1u);
    EXPECT_EQ(observer->seen()[0].kind, 1);
    EXPECT_EQ(observer->seen()[0].index, 0);
    EXPECT_FLOAT_EQ(observer->seen()[0].value, 0.6f);
    EXPECT_EQ(observer->seen()[0].module, &m);

    m.resetParameters();
    EXPECT_EQ(observer->seen().size(), 1u);
    EXPECT_FLOAT_EQ(m.getParameter(0), 0.25f);
    EXPECT_FLOAT_EQ(m.getParameter(1), 0.5f);

    m.idle();
    EXPECT_EQ(observer->idleCalls, 1);
}

TEST(yqDSP, BaseAnswersNeutrallyToDataAndChildren)
{
    AccentModule m;
    int size = 99;
    EXPECT_EQ(m.getData(yqFourCC("K7pp"), size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(m.setData(2, "abc", 3), 0);
    EXPECT_EQ(m.reservedQuery(), 0);
    float out = 5.0f;
    EXPECT_FLOAT_EQ(m.reservedParameterQuery(0, out), 0.0f);
    EXPECT_FLOAT_EQ(out, 0.0f);
    EXPECT_EQ(m.processMidiMessage(nullptr, 0, 0), 0);
    EXPECT_TRUE(m.reservedCheck(nullptr));
    m.setChildParameter(static_cast<zulPlugin::IDSPInterface*>(nullptr), 0, 1.0f);
    EXPECT_TRUE(m.setStreamInfo(nullptr));
    EXPECT_EQ(m.streamInfo(), nullptr);
}

TEST(yqDSP, ModulesJoinAndLeaveTheirParent)
{
    yqDSP_Parent root(nullptr, "Patch");
    auto* a = new AccentModule(&root);
    a->setName("A");
    {
        AccentModule b(&root);
        b.setName("B");
        EXPECT_EQ(root.childCount(), 2u);
        EXPECT_EQ(b.getParent(), &root);
        EXPECT_EQ(b.dspParent(), &root);
        EXPECT_EQ(b.getPath(), "/Patch/B");
    }
    EXPECT_EQ(root.childCount(), 1u);
    EXPECT_TRUE(root.hasChild("A"));
    a->release();
    EXPECT_EQ(root.childCount(), 0u);
}

TEST(yqDSP, ReleaseTellsTheObserverAndLeavesTheProxyWithoutTarget)
{
    RecordingObserver downstream;
    auto* m = new AccentModule;
    yqDSPProxy proxy(m, &downstream);
    proxy.attachToDsp();
    m->release();
    EXPECT_EQ(proxy.target(), nullptr);
    ASSERT_EQ(downstream.seen().size(), 1u);
    EXPECT_EQ(downstream.seen()[0].kind, 0);
    EXPECT_EQ(downstream.seen()[0].index, -1);
    // Destroying the proxy afterwards does not touch the dead module's chain.
}

TEST(yqDSP, LaterLargerTableGrowsTheValues)
{
    TableModule m(2);
    std::vector<yqParameterRecord> bigger(m.table());
    bigger.push_back({2, "P2", 0, 0.5f, "", nullptr, "", 0});
    m.setParameter(0, 0.9f);
    m.initParameters(bigger.data(), 3, 3);
    EXPECT_FLOAT_EQ(m.getParameter(2), 0.5f);
    EXPECT_FLOAT_EQ(m.getParameter(0), 0.0f); // back to its default
    EXPECT_EQ(m.parameterCount(1), 3);
}

} // namespace
} // namespace dsptest
