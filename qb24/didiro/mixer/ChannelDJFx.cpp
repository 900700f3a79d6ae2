#include "didiro/mixer/ChannelDJFx.h"

#include "didiro/events/EventManager.h"
#include "statemap/base/StateMapLogging.h"

#include <QLoggingCategory>

#include <algorithm>
#include <new>

using FxType = DJFxInterface::FxType;

ChannelDJFx::ChannelDJFx(std::shared_ptr<EventManager> events)
    : m_events(events ? std::move(events) : std::make_shared<EventManager>()),
      m_binding(&bindingFor(DJFxInterface::None))
{
    try {
        m_reverb = std::make_unique<djfx::Reverb>();
        m_unitsAvailable = m_echo.allocate() && m_pingPong.allocate() && m_flanger.allocate() &&
                           m_roll.allocate() && m_reverseRoll.allocate() &&
                           m_beatBreak.allocate() && m_scratch.allocate();
    } catch (const std::bad_alloc&) {
        m_unitsAvailable = false;
    }
    if (!m_unitsAvailable) {
        qCCritical(lcStatemap) << "DJ effect stage: no memory for the effect rings; the channel's "
                                  "DJ effect stays off";
        if (!m_reverb)
            m_reverb.reset(new (std::nothrow) djfx::Reverb);
    }
    for (std::vector<float>& w : m_work)
        w.assign(1024, 0.0f);
    m_events->addHandler(this, &ChannelDJFx::onEffectChange);
    m_events->addHandler(this, &ChannelDJFx::onAmountChange);
    m_events->addHandler(this, &ChannelDJFx::onRateChange);
    m_events->addHandler(this, &ChannelDJFx::onMixChange);
    m_events->addHandler(this, &ChannelDJFx::onTurnOn);
    m_events->addHandler(this, &ChannelDJFx::onTurnOff);
    prepareUnits(sampleRate());
}

ChannelDJFx::~ChannelDJFx()
{
    m_events->removeHandler(this, &ChannelDJFx::onEffectChange);
    m_events->removeHandler(this, &ChannelDJFx::onAmountChange);
    m_events->removeHandler(this, &ChannelDJFx::onRateChange);
    m_events->removeHandler(this, &ChannelDJFx::onMixChange);
    m_events->removeHandler(this, &ChannelDJFx::onTurnOn);
    m_events->removeHandler(this, &ChannelDJFx::onTurnOff);
}

bool ChannelDJFx::isTailType(FxType type)
{
    return type == DJFxInterface::Echo || type == DJFxInterface::Hall ||
           type == DJFxInterface::Reverb;
}

const ChannelDJFx::Binding& ChannelDJFx::bindingFor(FxType type)
{
    using S = ChannelDJFx;
    auto none = [](S&) {};
    auto noAmount = [](S&, float) {};
    auto noRate = [](S&, float, float) {};
    auto echoRender = [](S& s, float** io, int n) { s.m_echo.render(io, n); };
    auto echoClear = [](S& s) { s.m_echo.clear(); };
    auto echoOn = [](S& s) { s.m_echo.passThroughOn(); };
    auto echoTime = [](S& s, float bpm, float beats) { s.m_echo.setTime(bpm, beats); };
    static const Binding table[15] = {
        // None
        {[](S&, float**, int) {}, none, none, none, noAmount, noRate},
        // Echo
        {echoRender, echoClear, echoOn, [](S& s) { s.m_echo.release(); },
         [](S& s, float a) { s.m_echo.setFeedbackAmount(a); }, echoTime},
        // Delay
        {echoRender, echoClear, [](S& s) { s.m_echo.singleTap(); }, none, noAmount, echoTime},
        // Hall
        {[](S& s, float** io, int n) {
             s.m_echo.render(io, n);
             s.m_reverb->render(io, n);
         },
         [](S& s) {
             s.m_echo.clear();
             s.m_reverb->clear();
         },
         echoOn,
         [](S& s) {
             s.m_echo.release();
             s.m_reverb->release();
         },
         [](S& s, float a) {
             s.m_echo.setFeedbackAmount(a);
             s.m_reverb->setDecayAmount(a);
         },
         echoTime},
        // Ping Pong
        {[](S& s, float** io, int n) { s.m_pingPong.render(io, n); },
         [](S& s) { s.m_pingPong.clear(); }, none, none,
         [](S& s, float a) { s.m_pingPong.setWidth(a); },
         [](S& s, float bpm, float beats) { s.m_pingPong.setStep(bpm, beats); }},
        // Auto Gate
        {[](S& s, float** io, int n) { s.m_autoGate.render(io, n); }, none,
         [](S& s) { s.m_autoGate.resetPhase(); }, none, noAmount,
         [](S& s, float bpm, float beats) { s.m_autoGate.setPeriod(bpm, beats); }},
        // Flanger
        {[](S& s, float** io, int n) { s.m_flanger.render(io, n); }, none,
         [](S& s) { s.m_flanger.restart(); }, none, noAmount,
         [](S& s, float bpm, float beats) { s.m_flanger.setPeriod(bpm, beats); }},
        // LFO Filter
        {[](S& s, float** io, int n) { s.m_lfoFilter.render(io, n); }, none,
         [](S& s) { s.m_lfoFilter.resetPhase(); }, none,
         [](S& s, float a) { s.m_lfoFilter.setResonance(a); },
         [](S& s, float bpm, float beats) { s.m_lfoFilter.setPeriod(bpm, beats); }},
        // Phaser
        {[](S& s, float** io, int n) { s.m_phaser.render(io, n); }, none,
         [](S& s) { s.m_phaser.resetPhase(); }, none, noAmount,
         [](S& s, float bpm, float beats) { s.m_phaser.setPeriod(bpm, beats); }},
        // Crush
        {[](S& s, float** io, int n) { s.m_crusher.render(io, n); }, none, none, none,
         [](S& s, float a) { s.m_crusher.setHoldAmount(a); }, noRate},
        // Roll
        {[](S& s, float** io, int n) { s.m_roll.render(io, n); }, none,
         [](S& s) { s.m_roll.start(); }, [](S& s) { s.m_roll.stop(); }, noAmount,
         [](S& s, float bpm, float beats) { s.m_roll.setLength(bpm, beats); }},
        // Rev Roll
        {[](S& s, float** io, int n) { s.m_reverseRoll.render(io, n); }, none,
         [](S& s) { s.m_reverseRoll.start(); }, [](S& s) { s.m_reverseRoll.stop(); }, noAmount,
         [](S& s, float bpm, float beats) { s.m_reverseRoll.setLength(bpm, beats); }},
        // Beat Break
        {[](S& s, float** io, int n) { s.m_beatBreak.render(io, n); }, none,
         [](S& s) { s.m_beatBreak.start(); }, [](S& s) { s.m_beatBreak.stop(); },
         [](S& s, float a) { s.m_beatBreak.setPattern(a); },
         [](S& s, float bpm, float beats) { s.m_beatBreak.setStep(bpm, beats); }},
        // Scratch
        {[](S& s, float** io, int n) { s.m_scratch.render(io, n); }, none,
         [](S& s) { s.m_scratch.start(); }, [](S& s) { s.m_scratch.stop(); }, noAmount,
         [](S& s, float bpm, float beats) { s.m_scratch.setSegment(bpm, beats); }},
        // Reverb
        {[](S& s, float** io, int n) { s.m_reverb->render(io, n); },
         [](S& s) { s.m_reverb->clear(); }, none, [](S& s) { s.m_reverb->release(); },
         [](S& s, float a) { s.m_reverb->setDecayAmount(a); }, noRate},
    };
    const int index = int(type);
    return table[index >= 0 && index < 15 ? index : 0];
}

void ChannelDJFx::prepareUnits(float rate)
{
    for (SmoothedValue* s : {&m_gate, &m_mix})
        s->setTime(rate);
    if (!m_unitsAvailable)
        return;
    m_echo.prepare(rate);
    m_pingPong.prepare(rate);
    m_roll.prepare(rate);
    m_reverseRoll.prepare(rate);
    m_beatBreak.prepare(rate);
    m_scratch.prepare(rate);
    m_autoGate.prepare(rate);
    m_flanger.prepare(rate);
    m_lfoFilter.prepare(rate);
    m_phaser.prepare(rate);
    m_crusher.prepare();
    m_reverb->prepare(rate);
}

void ChannelDJFx::setStreamInfo(yqStreamInfo* info)
{
    const float before = sampleRate();
    const bool first = streamInfo() == nullptr;
    Dsp::setStreamInfo(info);
    if (info && (first || sampleRate() != before))
        prepareUnits(sampleRate());
}

void ChannelDJFx::reserve(int maxFrames)
{
    for (std::vector<float>& w : m_work) {
        if (int(w.size()) < maxFrames)
            w.resize(size_t(maxFrames), 0.0f);
    }
}

void ChannelDJFx::idle()
{
    m_events->processEvents();
}

void ChannelDJFx::selectType(FxType type)
{
    if (!m_unitsAvailable || int(type) < 0 || int(type) > 14)
        type = DJFxInterface::None;
    m_type = type;
    m_binding = &bindingFor(type);
    m_binding->activate(*this);
    m_additive = isTailType(type);
    m_gate.jumpTo(m_additive ? 0.0f : 1.0f);
}

void ChannelDJFx::onEffectChange(ChannelDJFxEvents::EffectChange& event)
{
    selectType(event.value);
}

void ChannelDJFx::onAmountChange(ChannelDJFxEvents::AmountChange& event)
{
    m_binding->setAmount(*this, event.value);
}

void ChannelDJFx::onRateChange(ChannelDJFxEvents::RateChange& event)
{
    m_binding->setRate(*this, event.bpm, event.beats);
}

void ChannelDJFx::onMixChange(ChannelDJFxEvents::MixChange& event)
{
    if (m_on || m_additive)
        m_mix.setTarget(std::clamp(event.value, 0.0f, 1.0f));
}

void ChannelDJFx::onTurnOn(ChannelDJFxEvents::TurnOn&)
{
    m_gate.setTargetToOne();
    m_on = true;
    m_binding->turnOn(*this);
}

void ChannelDJFx::onTurnOff(ChannelDJFxEvents::TurnOff&)
{
    if (m_additive)
        m_gate.setTarget(0.0f);
    else
        m_mix.setTarget(0.0f);
    m_on = false;
    m_binding->turnOff(*this);
}

int ChannelDJFx::process(int inputCount, float** input, int outputCount, float** output,
                         int frameCount, int*, int startFrame)
{
    if (!input || !output || inputCount < 2 || outputCount < 2 || frameCount <= 0)
        return 0;
    m_events->tryProcessEvents();
    const int capacity = int(std::min(m_work[0].size(), m_work[1].size()));
    for (int done = 0; done < frameCount;) {
        const int frames = std::min(capacity, frameCount - done);
        processChunk(input, output, frames, startFrame + done);
        done += frames;
    }
    return 0;
}

void ChannelDJFx::processChunk(float** input, float** output, int frames, int offset)
{
    const float* dryL = input[0] + offset;
    const float* dryR = input[1] + offset;
    float* wetL = m_work[0].data();
    float* wetR = m_work[1].data();
    for (int i = 0; i < frames; ++i) {
        m_gate.advance();
        const float g = m_gate.current();
        wetL[i] = dryL[i] * g;
        wetR[i] = dryR[i] * g;
    }
    float* work[2] = {wetL, wetR};
    m_binding->render(*this, work, frames);
    float* outL = output[0] + offset;
    float* outR = output[1] + offset;
    if (m_additive) {
        for (int i = 0; i < frames; ++i) {
            m_mix.advance();
            const float m = m_mix.current();
            outL[i] = dryL[i] + m * wetL[i];
            outR[i] = dryR[i] + m * wetR[i];
        }
    } else {
        for (int i = 0; i < frames; ++i) {
            m_mix.advance();
            const float m = m_mix.current();
            outL[i] = dryL[i] + (wetL[i] - dryL[i]) * m;
            outR[i] = dryR[i] + (wetR[i] - dryR[i]) * m;
        }
    }
}
