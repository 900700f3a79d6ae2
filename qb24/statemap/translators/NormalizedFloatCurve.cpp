#include "statemap/translators/NormalizedFloatCurve.h"

#include "statemap/translators/DecibelConstants.h"
#include "statemap/translators/ValueFormat.h"

#include <climits>
#include <cmath>

namespace {

constexpr float kDbFactor = 0.05f;
constexpr float kFixedLogScale = 4.515f;
constexpr float kFixedLogBase = 0.044282302f;
constexpr float kMeterDbRange = 18.666666f;
constexpr float kMinimumAmplitude = 1e-10f;
constexpr float kSilenceDb = -200.0f;

float linearNormalize(float minimum, float maximum, float u)
{
    if (maximum == minimum)
        return 0.0f;
    const float clamped = u < minimum ? minimum : (u > maximum ? maximum : u);
    return (clamped - minimum) / (maximum - minimum);
}

// A value that lies strictly between -e and e prints as 0 when the range reaches below 0, so that
// a value that only missed 0 by rounding never shows as "-0.00".
bool zeroRoundingApplies(double t, double lowEnd, double highEnd)
{
    if (!(lowEnd < 0.0))
        return false;
    const double e = (highEnd - lowEnd > 2.0) ? 0.0095 : 0.00095;
    return t > -e && t < e;
}

double zeroRounded(double t, double lowEnd, double highEnd)
{
    return zeroRoundingApplies(t, lowEnd, highEnd) ? 0.0 : t;
}

} // namespace

float NormalizedFloatCurve::clampUnit(float x)
{
    if (std::isnan(x))
        return 0.0f;
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

float NormalizedFloatCurve::normalize(int curve, float m, float M, float u)
{
    float x = 0.0f;
    switch (curve) {
    case BipolarLinear:
        if (u <= 0.0f)
            x = (m == 0.0f) ? 0.5f : (u - m) / (-2.0f * m);
        else
            x = (M == 0.0f) ? 0.5f : u / (2.0f * M) + 0.5f;
        break;
    case Decibel: x = powf(10.0f, kDbFactor * u); break;
    case BipolarSquare: {
        float d;
        if (M == 0.0f) {
            d = (u == 0.0f) ? 0.0f : 1.0f;
        } else {
            const float r = std::fabs(u) / M;
            d = (r > 1.0f) ? 1.0f : sqrtf(r);
        }
        x = (u < 0.0f) ? 0.5f - d / 2.0f : 0.5f + d / 2.0f;
        break;
    }
    case Square: x = (M == m) ? 0.0f : sqrtf(linearNormalize(m, M, u)); break;
    case Logarithmic:
        // Defined only for positive ends that differ and positive displayed values.
        if (m > 0.0f && M > 0.0f && M != m && u > 0.0f)
            x = logf(u / m) / logf(M / m);
        else
            x = 0.0f;
        break;
    case FixedLogarithmic: x = logf(u / kFixedLogBase + 1.0f) / kFixedLogScale; break;
    case DecibelBelowMaximum:
        if (u <= kSilenceDb)
            x = 0.0f;
        else if (u > M)
            x = 1.0f;
        else
            x = powf(10.0f, kDbFactor * (u - M));
        break;
    case LevelMeter: {
        const float knee = DecibelConstants::faderCurveKnee();
        if (u > knee)
            x = 20.0f * log10f(u) / kMeterDbRange + 1.0f;
        else
            x = u / DecibelConstants::faderCurveKneeTimes4();
        break;
    }
    case Linear:
    case Ratio:
    default: x = linearNormalize(m, M, u); break;
    }
    return clampUnit(x);
}

float NormalizedFloatCurve::display(int curve, float m, float M, float x)
{
    switch (curve) {
    case BipolarLinear: return x <= 0.5f ? m * (1.0f - 2.0f * x) : (x - 0.5f) * 2.0f * M;
    case Decibel: return 20.0f * log10f(x);
    case BipolarSquare: {
        const float s = 2.0f * x - 1.0f;
        const float u = s * s * M;
        return s < 0.0f ? -u : u;
    }
    case Square: return m + (M - m) * x * x;
    case Logarithmic:
        // Outside 0 < minimum, 0 < maximum the logarithm has no meaning; show the linear value
        // rather than NaN.
        if (!(m > 0.0f && M > 0.0f))
            return m + (M - m) * x;
        return m * expf(x * logf(M / m));
    case FixedLogarithmic: return (expf(kFixedLogScale * x) - 1.0f) * kFixedLogBase;
    case DecibelBelowMaximum:
        return M + 20.0f * log10f(x > kMinimumAmplitude ? x : kMinimumAmplitude);
    case LevelMeter:
        if (x > 0.25f)
            return powf(10.0f, (1.0f - x) * (-kMeterDbRange) * kDbFactor);
        return x * DecibelConstants::faderCurveKneeTimes4();
    case Linear:
    case Ratio:
    default: return m + (M - m) * x;
    }
}

float NormalizedFloatCurve::roundToGrid(float u, float grid)
{
    if (!(grid > 0.0f) || std::isnan(u))
        return u;
    const double steps = std::floor(static_cast<double>(u / grid) + 0.5);
    if (steps > INT_MAX || steps < INT_MIN) // beyond a 32-bit step count: already on a grid step
        return static_cast<float>(steps * grid);
    return static_cast<float>(static_cast<int>(steps)) * grid;
}

QString NormalizedFloatCurve::valueText(int curve, float m, float M, const QByteArray& format,
                                        float x, float u)
{
    QString text;
    switch (curve) {
    case Ratio: {
        if (zeroRoundingApplies(x, m, M))
            text = QString::asprintf("%.0f:100", 50.0);
        else if (x > 0.5f)
            text = QString::asprintf("100:%.0f", 150.0 - 100.0 * x);
        else
            text = QString::asprintf("%.0f:100", 100.0 * x + 50.0);
        break;
    }
    case BipolarSquare: {
        const double t = zeroRounded(u, m, M);
        if (t < 999.5)
            text = QString::asprintf("%.0f ms", t);
        else
            text = QString::asprintf("%.2f s", t * 0.001);
        break;
    }
    case Logarithmic: {
        float t = u;
        QByteArray f = format;
        if (f.isEmpty()) {
            // Scale into 1..999 for display. Only a positive finite number can be scaled: for 0,
            // a negative or an infinite value the loops would never end.
            if (t > 0.0f && std::isfinite(t)) {
                while (t < 0.9995f)
                    t *= 1000.0f;
                while (t > 999.5f)
                    t *= 0.001f;
            }
            f = t >= 99.95f ? "%.0f" : (t >= 9.995f ? "%.1f" : "%.2f");
        }
        text = ValueFormat::print(f, zeroRounded(t, m, M));
        break;
    }
    case FixedLogarithmic:
    case LevelMeter: {
        const float floor = powf(10.0f, kDbFactor * m);
        const double t = 20.0 * log10f(u > floor ? u : floor);
        text = ValueFormat::print(format, zeroRounded(t, m, M));
        break;
    }
    case DecibelBelowMaximum:
        if (x < 0.0001f) {
            text = QStringLiteral("-inf");
            break;
        }
        Q_FALLTHROUGH();
    default: {
        // The zero rounding looks at the displayed ends of the range, which differ from minimum
        // and maximum on the decibel curves.
        const float end0 = display(curve, m, M, 0.0f);
        const float end1 = display(curve, m, M, 1.0f);
        const double low = end0 < end1 ? end0 : end1;
        const double high = end0 < end1 ? end1 : end0;
        text = ValueFormat::print(format, zeroRounded(u, low, high));
        break;
    }
    }
    return ValueFormat::localizeDecimalPoint(text);
}
