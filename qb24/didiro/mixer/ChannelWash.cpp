#include "didiro/mixer/ChannelWash.h"

#include "statemap/base/StateMapLogging.h"

#include <QLoggingCategory>

#include <cmath>

const float ChannelWash::SlowCurve[128] = {
    0.0f,         2.74219e-06f, 3.84116e-06f, 5.38057e-06f, 7.39713e-06f, 1.01694e-05f,
    1.39808e-05f, 1.92206e-05f, 2.56923e-05f, 3.43432e-05f, 4.59069e-05f, 6.13642e-05f,
    8.05047e-05f, 0.000105615f, 0.000138558f, 0.000181777f, 0.000220235f, 0.000266829f,
    0.000323281f, 0.000391677f, 0.00046574f,  0.000553808f, 0.000658529f, 0.000783053f,
    0.0008969f,   0.0010273f,   0.00117666f,  0.00134773f,  0.00154367f,  0.00176811f,
    0.00202517f,  0.00231961f,  0.00260757f,  0.00293128f,  0.00329518f,  0.00370425f,
    0.00414466f,  0.00463743f,  0.00518879f,  0.0058057f,   0.00649596f,  0.00726828f,
    0.00813243f,  0.00909933f,  0.00994566f,  0.0108707f,   0.0118818f,   0.0129869f,
    0.0139969f,   0.0150854f,   0.0162586f,   0.017523f,    0.0188858f,   0.0203545f,
    0.0219375f,   0.0236435f,   0.0253633f,   0.0272081f,   0.0291871f,   0.0313101f,
    0.0335874f,   0.0360305f,   0.0386512f,   0.0414625f,   0.0440639f,   0.0468285f,
    0.0497665f,   0.0528889f,   0.0559447f,   0.059177f,    0.0625961f,   0.0662127f,
    0.0702025f,   0.0744326f,   0.0789176f,   0.0836728f,   0.0887146f,   0.0940602f,
    0.0997279f,   0.105737f,    0.112108f,    0.118864f,    0.126026f,    0.13362f,
    0.141671f,    0.150208f,    0.159259f,    0.168855f,    0.179029f,    0.189817f,
    0.201255f,    0.213381f,    0.226239f,    0.239871f,    0.254325f,    0.269649f,
    0.281252f,    0.293353f,    0.305975f,    0.319141f,    0.332873f,    0.347195f,
    0.362134f,    0.377716f,    0.393968f,    0.410919f,    0.4286f,      0.447042f,
    0.466277f,    0.48634f,     0.507266f,    0.529092f,    0.550567f,    0.572914f,
    0.596169f,    0.620367f,    0.645547f,    0.671749f,    0.699015f,    0.727387f,
    0.756911f,    0.787633f,    0.819603f,    0.85287f,     0.887487f,    0.92351f,
    0.960994f,    1.0f,
};

const float ChannelWash::FastCurve[128] = {
    0.0f,         7.9511e-06f,  1.79773e-05f, 4.06466e-05f, 7.2627e-05f, 0.00012977f, 0.000231872f,
    0.000414307f, 0.000674123f, 0.00101773f,  0.00153646f,  0.00227658f, 0.00331064f, 0.00481438f,
    0.00687128f,  0.00962506f,  0.0122776f,   0.0153706f,   0.0192427f,  0.0240904f,  0.0295999f,
    0.0356947f,   0.0430446f,   0.0519078f,   0.0602954f,   0.0687392f,  0.0769118f,  0.0860561f,
    0.0962876f,   0.107736f,    0.120545f,    0.134876f,    0.145366f,   0.156671f,   0.168855f,
    0.180291f,    0.18893f,     0.197984f,    0.207472f,    0.217414f,   0.227833f,   0.238751f,
    0.250192f,    0.262182f,    0.272186f,    0.282571f,    0.293353f,   0.302841f,   0.313808f,
    0.325172f,    0.336948f,    0.349151f,    0.361795f,    0.374898f,   0.388474f,   0.402543f,
    0.413234f,    0.423416f,    0.433037f,    0.442876f,    0.45294f,    0.463231f,   0.473757f,
    0.484522f,    0.495531f,    0.506791f,    0.518306f,    0.530083f,   0.537077f,   0.544162f,
    0.551341f,    0.558615f,    0.56864f,     0.578845f,    0.589233f,   0.599807f,   0.610572f,
    0.620367f,    0.629139f,    0.638036f,    0.647059f,    0.65621f,    0.66549f,    0.674901f,
    0.684445f,    0.694124f,    0.70394f,     0.713895f,    0.72399f,    0.734229f,   0.744612f,
    0.755142f,    0.765821f,    0.77665f,     0.787633f,    0.798772f,   0.806285f,   0.813868f,
    0.821523f,    0.82925f,     0.83705f,     0.844923f,    0.85287f,    0.860892f,   0.868989f,
    0.877162f,    0.885413f,    0.89374f,     0.902147f,    0.910632f,   0.919197f,   0.927842f,
    0.932196f,    0.936569f,    0.940964f,    0.945378f,    0.949814f,   0.95427f,    0.958748f,
    0.963246f,    0.967765f,    0.972306f,    0.976868f,    0.981451f,   0.986056f,   0.990682f,
    0.99533f,     1.0f,
};

ChannelWash::ChannelWash()
{
    if (!m_echo.allocate())
        qCCritical(lcStatemap) << "Wash: no memory for the echo ring; the wash stays silent";
    prepare(sampleRate());
}

ChannelWash::~ChannelWash() = default;

void ChannelWash::setTempo(float bpm)
{
    // A tempo that is not positive and finite would give an endless or negative echo time.
    if (std::isfinite(bpm) && bpm > 0.0f)
        m_tempo.store(bpm);
}

void ChannelWash::prepare(float rate)
{
    m_beats.store(1.0f);
    m_dry.jumpTo(1.0f);
    m_wet.jumpTo(0.0f);
    m_echo.prepare(rate);
    m_appliedBeats = 0.0f;
    m_appliedTempo = 0.0f;
    m_washBypassed.store(true);
}

void ChannelWash::setStreamInfo(yqStreamInfo* info)
{
    const float before = sampleRate();
    const bool first = streamInfo() == nullptr;
    Dsp::setStreamInfo(info);
    if (info && (first || sampleRate() != before))
        prepare(sampleRate());
}

int ChannelWash::process(int inputCount, float** input, int outputCount, float** output,
                         int frameCount, int*, int startFrame)
{
    if (!input || !output || inputCount < 2 || outputCount < 2 || frameCount <= 0)
        return 0;
    if (!m_echo.ring().isAllocated()) {
        passThrough(input, output, frameCount, startFrame);
        return 0;
    }
    if (m_clearRequested.exchange(false))
        m_echo.clear();
    const float beats = m_beats.load();
    const float tempo = m_tempo.load();
    if (beats != m_appliedBeats || tempo != m_appliedTempo) {
        m_echo.setTime(tempo, beats);
        m_appliedBeats = beats;
        m_appliedTempo = tempo;
    }
    const float* inL = input[0] + startFrame;
    const float* inR = input[1] + startFrame;
    float* outL = output[0] + startFrame;
    float* outR = output[1] + startFrame;
    if (m_washBypassed.load() && m_wet.isSettled()) {
        m_dry.advance();
        m_wet.advance();
        for (int i = 0; i < frameCount; ++i)
            m_echo.record(inL[i], inR[i]);
        passThrough(input, output, frameCount, startFrame);
        return 0;
    }
    m_echo.beginBlock();
    for (int i = 0; i < frameCount; ++i) {
        m_dry.advance();
        m_wet.advance();
        const float dry = m_dry.current();
        const float wet = m_wet.current();
        const float l = inL[i] * dry;
        const float r = inR[i] * dry;
        float eL, eR;
        m_echo.processFrame(l, r, eL, eR);
        outL[i] = eL * wet + l * dry;
        outR[i] = eR * wet + r * dry;
    }
    return 0;
}
