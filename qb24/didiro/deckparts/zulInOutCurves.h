// zulInOutCurves: small curves that map a normalised input 0..1 to an output 0..scale along an
// exponential whose steepness is itself set from a normalised control value. NormExponential
// evaluates the curve directly, NormExponentialLookUp<N> from a table of N precomputed points.
// The waveform views use them for levels and colours. Plain objects for the thread that owns them;
// single-precision arithmetic throughout.
#pragma once

#include <array>

namespace zulInOutCurves {

class NormInOut
{
public:
    virtual ~NormInOut() = default;
    // Sets the steepness from a control value (clamped to 0..1).
    virtual void configure(float control) = 0;
    virtual float value(float x) = 0;
    // Recomputes what depends on the exponent.
    virtual void update() = 0;
};

class NormExponential : public NormInOut
{
public:
    // The curve reaches `scale` at 1; the control value maps onto exponents from `minimum` to
    // `maximum` along an exponential of steepness `curvature`; starts configured with `control`.
    NormExponential(float scale, float curvature, float minimum, float maximum,
                    float control = 0.5f);

    // exponent := minimum + (exp(c x curvature) - 1) / (exp(curvature) - 1) x (maximum - minimum)
    // with c the clamped control (linear in c for a curvature of 0); then update().
    void configure(float control) override;
    // scale x (exp(e x) - 1) / (exp(e) - 1); x is not clamped. An exponent of 0 gives the
    // straight line scale x x, the curve's limit.
    float value(float x) override;
    // coefficient := scale / (exp(exponent) - 1).
    void update() override;

    float scale() const { return m_scale; }
    float curvature() const { return m_curvature; }
    float exponent() const { return m_exponent; }
    float coefficient() const { return m_coefficient; }

protected:
    void setExponentFor(float control);

    float m_scale;
    float m_curvature;
    float m_minimumExponent;
    float m_maximumExponent;
    float m_exponent = 0.0f;
    float m_coefficient = 0.0f;
};

template <int N>
class NormExponentialLookUp : public NormExponential
{
    static_assert(N >= 2, "a lookup needs two points at least");

public:
    NormExponentialLookUp(float scale, float curvature, float minimum, float maximum,
                          float control = 0.5f)
        : NormExponential(scale, curvature, minimum, maximum, control)
    {
        fillTable();
    }
    ~NormExponentialLookUp() override = default;

    void update() override
    {
        NormExponential::update();
        fillTable();
    }
    // table[trunc(x x (N - 1))], the index held to 0..N-1 (below 1, and for NaN, index 0).
    float value(float x) override
    {
        const float position = x * m_lastIndex;
        if (!(position >= 1.0f))
            return m_table[0];
        if (position >= float(N - 1))
            return m_table[N - 1];
        return m_table[static_cast<int>(position)];
    }
    float tableEntry(int i) const { return m_table[i]; }

private:
    void fillTable()
    {
        const float step = 1.0f / float(N - 1);
        for (int i = 0; i < N; ++i)
            m_table[i] = NormExponential::value(float(i) * step);
    }

    std::array<float, N> m_table{};
    float m_lastIndex = float(N - 1);
};

} // namespace zulInOutCurves
