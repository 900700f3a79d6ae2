#include "MainTranslatorsFixture.h"

#include <QtCore/QJsonObject>

#include <cstring>

namespace {

using mtt::MainTranslatorsTest;

class BiLinearTest : public MainTranslatorsTest
{
protected:
    // A bilinear property with the given ends and centre.
    zul::refptr<BiLinearTranslator> bipolar(float value, float minimum, float maximum, float centre,
                                            float grid = 0.0f, const char* format = "%.1f")
    {
        State s = BiLinearTranslator::createInitialState(format, value, 0.5f, grid);
        uint8_t* p = nullptr;
        State shaped = State::deepCopy(s, &p);
        std::memcpy(p + NormalizedFloatTranslator::MinimumOffset, &minimum, 4);
        std::memcpy(p + NormalizedFloatTranslator::MaximumOffset, &maximum, 4);
        std::memcpy(p + BiLinearTranslator::CentreOffset, &centre, 4);
        return create<BiLinearTranslator>("/Deck1/Tempo", shaped);
    }
};

TEST_F(BiLinearTest, InitialState)
{
    const State s = BiLinearTranslator::createInitialState("%.0f %%", 0.5f, 0.5f, 0.0f);
    EXPECT_EQ(s.type(), 11);
    EXPECT_EQ(s.size(), 96);
    EXPECT_EQ(s.read<float>(BiLinearTranslator::CentreOffset), 0.0f);
    EXPECT_EQ(s.read<float>(NormalizedFloatTranslator::MinimumOffset), -100.0f);
    EXPECT_EQ(s.read<float>(NormalizedFloatTranslator::MaximumOffset), 100.0f);
    auto t = create<BilinearTranslator>("/Deck1/Tempo", s);
    EXPECT_FLOAT_EQ(t->zeroValue(), 0.5f);
    EXPECT_EQ(t->string(), QStringLiteral("0 %"));
    EXPECT_EQ(t->property("string").toString(), QStringLiteral("0 %"));
}

TEST_F(BiLinearTest, CurveForwardAndBack)
{
    struct Case
    {
        const char* name;
        float m, M, c;
        float x;
        float u;
        bool roundTrip;
    };
    const Case cases[] = {
        {"symmetric lower", -100.f, 100.f, 0.f, 0.25f, -50.f, true},
        {"symmetric upper", -100.f, 100.f, 0.f, 0.75f, 50.f, true},
        {"symmetric centre", -100.f, 100.f, 0.f, 0.5f, 0.f, true},
        {"asymmetric lower", -50.f, 100.f, 0.f, 0.25f, -25.f, true},
        {"asymmetric upper", -50.f, 100.f, 0.f, 0.75f, 50.f, true},
        {"centre on an end is linear", 0.f, 100.f, 0.f, 0.5f, 50.f, true},
        {"centre outside is linear", 0.f, 100.f, 200.f, 0.25f, 25.f, true},
        {"above the range", -100.f, 100.f, 0.f, 1.0f, 150.f, false},
        {"below the unit range", -100.f, 100.f, 0.f, -0.2f, -100.f, false},
    };
    for (const Case& c : cases) {
        auto t = bipolar(0.5f, c.m, c.M, c.c);
        const State s = t->getState();
        if (c.roundTrip) {
            EXPECT_FLOAT_EQ(t->toUnnormalized(s, c.x), c.u) << c.name;
            EXPECT_FLOAT_EQ(t->toNormalized(s, c.u), c.x) << c.name;
        } else if (c.x < 0.0f) {
            EXPECT_FLOAT_EQ(t->toUnnormalized(s, c.x), c.u) << c.name;
        } else {
            EXPECT_FLOAT_EQ(t->toNormalized(s, c.u), c.x) << c.name;
        }
    }
    // Equal ends normalise everything to 0.
    auto flat = bipolar(0.5f, 5.f, 5.f, 5.f);
    EXPECT_EQ(flat->toNormalized(flat->getState(), 7.f), 0.0f);
}

TEST_F(BiLinearTest, DisplayedValueIsNotSnappedToTheGrid)
{
    auto t = bipolar(0.333f, -100.f, 100.f, 0.f, 10.f);
    EXPECT_EQ(t->string(), QStringLiteral("-33.4"));
    t->setValue(0.333f);
    EXPECT_FLOAT_EQ(t->value(), 0.333f);
    t->setGrid(5.f);
    EXPECT_FLOAT_EQ(t->value(), 0.333f);
    t->setProperty("unnormalized", 52.0f); // the base still rounds a typed value to the grid
    EXPECT_FLOAT_EQ(t->unnormalized(), 50.0f);
}

TEST_F(BiLinearTest, StepsAreNormalised)
{
    struct Case
    {
        const char* name;
        bool inc;
        float start, diff, limit, value;
        int changeType;
    };
    const Case cases[] = {
        {"inc to the end", true, 0.95f, 0.1f, 1.0f, 1.0f, 1},
        {"inc capped", true, 0.5f, 0.3f, 0.6f, 0.6f, 1},
        {"dec to the lower bound", false, 0.25f, 0.1f, 0.2f, 0.2f, 2},
        {"dec free", false, 0.25f, 0.1f, 0.0f, 0.15f, 2},
    };
    for (const Case& c : cases) {
        auto t = bipolar(c.start, -50.f, 100.f, 0.f);
        ExternalControllerTranslator& controller = *t;
        if (c.inc)
            controller.incValue(c.diff, c.limit, 0.f, false, true, 9.0);
        else
            controller.decValue(c.diff, c.limit, 1.f, false, true, 9.0);
        EXPECT_FLOAT_EQ(t->value(), c.value) << c.name;
        EXPECT_EQ(t->lastChangeType(), c.changeType) << c.name;
        EXPECT_EQ(t->lastChangeTime(), 0.0) << c.name;
    }
}

TEST_F(BiLinearTest, RangeChangeUsesTheLinearMapping)
{
    auto t = bipolar(0.25f, -50.f, 100.f, 0.f);
    EXPECT_FLOAT_EQ(t->unnormalized(), -25.f);
    t->setRange(-50.f, 150.f);
    EXPECT_FLOAT_EQ(t->value(), 0.125f);
    EXPECT_FLOAT_EQ(t->unnormalized(), -37.5f);
}

TEST_F(BiLinearTest, JsonRoundTrip)
{
    auto t = bipolar(0.75f, -50.f, 100.f, 0.f);
    QJsonObject json;
    t->toJson(json, t->getState());
    EXPECT_EQ(json, QJsonObject({{"value", 50.0}}));
    t->setValue(0.1f);
    t->fromJson(json);
    EXPECT_FLOAT_EQ(t->value(), 0.75f);
}

TEST_F(BiLinearTest, ForeignStateSendsNoSteps)
{
    zul::refptr<BiLinearTranslator> t(new BiLinearTranslator(nullptr));
    t->replaceState(State::makeNormalizedFloat("%.1f", 0, nullptr, 0.5f, 0.5f, 0.f, 1.f, 0.f));
    EXPECT_EQ(t->value(), 0.0f); // type 0 is not this kind
    t->incValue(false, false, 0.1f, 1.0f, 0.0f, 0.0);
    EXPECT_EQ(t->value(), 0.0f);
}

} // namespace
