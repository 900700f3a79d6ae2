// Helpers of the mixer control tests: a real state map with the device configuration, property
// setters through their translators, a deck stand-in that plays a chosen test signal, and a mixer
// control built under "/Didiro" with one such deck per channel and run on plain buffers.
#pragma once

#include "didiro/mixer/Dsp.h"
#include "didiro/mixer/Mixer.h"
#include "didiro/mixer/MixerChannelControl.h"
#include "didiro/mixer/MixerControl.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "statemap/tree/State.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace controltest {

constexpr double kPi = 3.14159265358979323846;
constexpr float kRate = 48000.0f;
constexpr int kFrames = 256;

// A deck stand-in: a sine of its amplitude and frequency on both channels, or (with a frequency
// of 0) a single impulse of its amplitude at the frame impulseAt, counted from its first block.
class SignalSource : public zul::Dsp
{
public:
    SignalSource(double amplitude, double frequency) : amplitude(amplitude), frequency(frequency) {}
    int process(int, float**, int outputCount, float** output, int frameCount, int*,
                int startFrame) override
    {
        if (!output || outputCount < 2)
            return 0;
        for (int i = 0; i < frameCount; ++i) {
            const long long frame = position + i;
            double v = 0.0;
            if (frequency > 0.0)
                v = amplitude * std::sin(2.0 * kPi * frequency * double(frame) / double(kRate));
            else if (frame == impulseAt)
                v = amplitude;
            output[0][startFrame + i] = float(v);
            output[1][startFrame + i] = float(v);
        }
        position += frameCount;
        return 0;
    }

    double amplitude;
    double frequency;
    long long impulseAt = -1;
    long long position = 0;
};

// The amplitude of the component at frequency over x (whole periods give the exact value).
inline double amplitudeAt(const std::vector<float>& x, size_t first, size_t n, double frequency)
{
    double s = 0.0;
    double c = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double phase = 2.0 * kPi * frequency * double(first + i) / double(kRate);
        s += double(x[first + i]) * std::sin(phase);
        c += double(x[first + i]) * std::cos(phase);
    }
    return 2.0 * std::sqrt(s * s + c * c) / double(n);
}

class MapFixture : public ::testing::Test
{
protected:
    MapFixture() : factory(new BrellixTranslatorFactory), map(new BrellixStateMap(factory.get())) {}

    zul::refptr<Property> property(const std::string& path) const
    {
        return zul::refptr<Property>(map->getProperty(path));
    }
    void setConfig(const char* key, const char* text)
    {
        property(std::string("/Configuration/") + key)->setState(State::makeString(text));
    }
    void enable(std::initializer_list<const char*> keys)
    {
        for (const char* key : keys)
            setConfig(key, "True");
    }
    void setInt(const std::string& path, int value)
    {
        auto t = property(path)->translatorAs<IntegerTranslator>();
        ASSERT_TRUE(t) << path;
        t->setUnnormalized(value);
    }
    int intValue(const std::string& path) const
    {
        auto t = property(path)->translatorAs<IntegerTranslator>();
        return t ? t->unnormalizedValue() : -1000;
    }
    void setFlag(const std::string& path, bool on)
    {
        auto t = property(path)->translatorAs<TwoStateTranslator>();
        ASSERT_TRUE(t) << path;
        t->setState(on);
    }
    bool flag(const std::string& path) const
    {
        auto t = property(path)->translatorAs<TwoStateTranslator>();
        return t && t->state();
    }
    // Sets the normalised value (0..1) of a continuous property.
    void setNormalized(const std::string& path, float value, unsigned changeType = 0)
    {
        auto t = property(path)->translatorAs<NormalizedFloatTranslator>();
        ASSERT_TRUE(t) << path;
        t->setValue(value, 0u, changeType);
    }
    float normalized(const std::string& path) const
    {
        auto t = property(path)->translatorAs<NormalizedFloatTranslator>();
        return t ? t->value() : -1000.0f;
    }
    // A preference as the preferences node makes it.
    void makePreference(const std::string& name, const State& state)
    {
        property("/Client/Preferences/" + name)->setState(state);
    }

    zul::refptr<BrellixTranslatorFactory> factory;
    zul::refptr<StateMap> map;
};

// The outputs of a run, channel by channel.
struct Outputs
{
    std::vector<float> mainLeft, mainRight, cueLeft, cueRight;
};

class MixerFixture : public MapFixture
{
protected:
    // Builds "/Didiro/Mixer" with two channels mixed internally, one signal source per channel
    // playing as the channel's track deck, at 48 kHz.
    void build(double amplitude0 = 0.5, double frequency0 = 1000.0, double amplitude1 = 0.0,
               double frequency1 = 3000.0)
    {
        setConfig("NumberOfDecks", "2");
        setConfig("InternalMixerMode", "True");
        root =
            zul::refptr<RefcountedStateNode>(new RefcountedStateNode(nullptr, "Didiro", map.get()));
        control = zul::refptr<MixerControl>(new MixerControl(root.get(), map.get(), nullptr));
        root->addChild(control.get());
        mixer = control->getMixer();
        sources[0] = zul::refptr<SignalSource>(new SignalSource(amplitude0, frequency0));
        sources[1] = zul::refptr<SignalSource>(new SignalSource(amplitude1, frequency1));
        for (int i = 0; i < 2; ++i) {
            MixerChannelControl* channel = control->channelControl(unsigned(i));
            channel->registerDeckDsp(MixerChannelControl::Track, sources[i].get());
            channel->setDspType(MixerChannelControl::Track);
        }
        mixer->setSampleRate(kRate);
    }

    // Runs blocks of kFrames through the mixer and collects the main and cue outputs.
    Outputs run(int blocks)
    {
        Outputs out;
        std::vector<float> main[2], cue[2];
        for (auto* v : {&main[0], &main[1], &cue[0], &cue[1]})
            v->assign(kFrames, 0.0f);
        float* none[2] = {nullptr, nullptr};
        for (int b = 0; b < blocks; ++b) {
            for (auto* v : {&main[0], &main[1], &cue[0], &cue[1]})
                std::fill(v->begin(), v->end(), 0.0f);
            float* mainPair[2] = {main[0].data(), main[1].data()};
            float* cuePair[2] = {cue[0].data(), cue[1].data()};
            mixer->process(mainPair, nullptr, cuePair, none, none, none, none, kFrames);
            out.mainLeft.insert(out.mainLeft.end(), main[0].begin(), main[0].end());
            out.mainRight.insert(out.mainRight.end(), main[1].begin(), main[1].end());
            out.cueLeft.insert(out.cueLeft.end(), cue[0].begin(), cue[0].end());
            out.cueRight.insert(out.cueRight.end(), cue[1].begin(), cue[1].end());
            afterBlock(kFrames);
        }
        return out;
    }
    // Called after every block (the didiro's sync step and idle work in the tests that need it).
    virtual void afterBlock(int) {}

    // The path of channel i's node (1-based in the name).
    static std::string channel(int i) { return "/Didiro/Mixer/Channel" + std::to_string(i + 1); }

    void TearDown() override
    {
        control.reset();
        mixer.reset();
        root.reset();
    }

    zul::refptr<RefcountedStateNode> root;
    zul::refptr<MixerControl> control;
    zul::refptr<Mixer> mixer;
    zul::refptr<SignalSource> sources[2];
};

} // namespace controltest
