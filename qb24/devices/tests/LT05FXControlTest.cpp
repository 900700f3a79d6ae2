// The FX-slot node of the LT05 mixer on a real state map: choosing effects (by list and by the
// raw jog input) fills the parameter names and beat lengths and remembers the beat length per
// kind of effect; the raw parameter and frequency inputs become the parameter and frequency.
#include "devices/LT05FXControl.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/RefcountedStateNode.h"

#include "HostTestSupport.h"

#include <gtest/gtest.h>

namespace {

class LT05FXControlTest : public ::testing::Test
{
protected:
    template <class T>
    zul::refptr<T> at(const char* name)
    {
        const auto translator =
            map->getProperty(std::string("/Client/Mixer/FXSlot2/") + name)->translatorAs<T>();
        EXPECT_TRUE(translator) << name;
        return translator;
    }
    zul::refptr<StringListTranslator> list(const char* name)
    {
        return at<StringListTranslator>(name);
    }
    zul::refptr<NormalizedFloatTranslator> number(const char* name)
    {
        return at<NormalizedFloatTranslator>(name);
    }
    QString text(const char* name) { return at<StringTranslator>(name)->string(); }
    void choose(const char* effect) { list("EffectList")->setString(QString::fromLatin1(effect)); }

    zul::refptr<StateMap> map = hosttest::makeStateMap();
    zul::refptr<RefcountedStateNode> client =
        zul::make_ref<RefcountedStateNode>(nullptr, "Client", map.get());
    zul::refptr<RefcountedStateNode> mixer =
        zul::make_ref<RefcountedStateNode>(client.get(), "Mixer", map.get());
    zul::refptr<LT05FXControl> slot = zul::make_ref<LT05FXControl>(mixer.get(), map.get(), 1);
};

TEST_F(LT05FXControlTest, StartsWithTheEffectListAndNoBeatLengths)
{
    EXPECT_EQ(LT05FXControl::nodeName(0), "FXSlot1");
    EXPECT_EQ(list("EffectList")->entries().size(), 14);
    EXPECT_EQ(list("EffectList")->entries().first(), QStringLiteral("Echo"));
    EXPECT_EQ(list("EffectList")->index(), 0);
    EXPECT_TRUE(list("BeatLength")->entries().isEmpty());
    EXPECT_EQ(text("ParamName"), QString());
    EXPECT_FLOAT_EQ(number("ParamValue")->value(), 0.5f);
    EXPECT_FLOAT_EQ(number("Frequency")->value(), 0.5f);
    EXPECT_TRUE(slot->childListContains("EffectJogWrapper"));
    EXPECT_TRUE(slot->childListContains("BeatLength"));
}

TEST_F(LT05FXControlTest, ChoosingAnEffectSetsItsNamesAndRemembersBeatLengthsPerKind)
{
    at<TwoStateTranslator>("Enable")->setState(true);
    at<TwoStateTranslator>("TwoStateParam")->setState(true);
    choose("Hall Echo");
    EXPECT_EQ(text("ParamName"), QStringLiteral("Decay"));
    EXPECT_EQ(text("TwoStateParamName"), QStringLiteral("Freeze"));
    EXPECT_FALSE(at<TwoStateTranslator>("Enable")->state());
    EXPECT_FALSE(at<TwoStateTranslator>("TwoStateParam")->state());
    EXPECT_FLOAT_EQ(number("ParamValueJogWrapper")->value(), 0.5f);
    EXPECT_EQ(list("BeatLength")->entries().size(), 10);
    EXPECT_EQ(list("BeatLength")->string(), QStringLiteral("1"));
    list("BeatLength")->setString(QStringLiteral("1/4"));

    choose("Bit Crush");
    EXPECT_EQ(list("BeatLength")->entries(), (QStringList{"8", "16", "32"}));
    EXPECT_EQ(list("BeatLength")->string(), QStringLiteral("8"));
    EXPECT_EQ(text("ParamName"), QStringLiteral("AVG"));
    EXPECT_EQ(text("TwoStateParamName"), QString());
    list("BeatLength")->setString(QStringLiteral("32"));

    choose("Echo"); // the beat length of the other effects comes back
    EXPECT_EQ(list("BeatLength")->string(), QStringLiteral("1/4"));
    choose("Bit Crush");
    EXPECT_EQ(list("BeatLength")->string(), QStringLiteral("32"));
    for (const char* empty : {"Beat Break", "Reverb"}) {
        choose(empty);
        EXPECT_TRUE(list("BeatLength")->entries().isEmpty()) << empty;
    }
}

TEST_F(LT05FXControlTest, TheRawInputsBecomeEffectParameterAndFrequency)
{
    const struct
    {
        int jog;
        const char* effect;
    } jogs[] = {{35, "Phaser"}, {70, "Reverb"}, {0, "Echo"}, {3, "Delay"}};
    for (const auto& c : jogs) {
        at<IntegerTranslator>("EffectJogWrapper")->setUnnormalized(c.jog);
        EXPECT_EQ(list("EffectList")->string(), QString::fromLatin1(c.effect)) << c.jog;
    }

    const struct
    {
        float input;
        float frequency;
    } frequencies[] = {{0, 0},     {30, 0.25f}, {60, 0.5f}, {64, 0.5f},
                       {67, 0.5f}, {97, 0.75f}, {127, 1.0f}};
    for (const auto& c : frequencies) {
        number("FrequencyJogWrapper")->setUnnormalized(c.input);
        EXPECT_NEAR(number("Frequency")->value(), c.frequency, 1e-5) << c.input;
    }

    // "ParamValue" moves in steps of 1 of 0 to 127: the value set is rounded to the step.
    const float step = 1.0f / 127.0f;
    number("ParamValueJogWrapper")->setValue(0.8f, 0, 0);
    EXPECT_NEAR(number("ParamValue")->value(), 0.8f, step / 2);
    choose("Beat Break");
    number("ParamValueJogWrapper")->setValue(1.0f, 0, 0);
    EXPECT_NEAR(number("ParamValue")->value(), 0.625f, step / 2);
}

} // namespace
