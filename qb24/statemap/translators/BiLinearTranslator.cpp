#include "statemap/translators/BiLinearTranslator.h"

#include "statemap/translators/ControllerPayload.h"
#include "statemap/translators/NormalizedFloatCurve.h"

#include <QtCore/QCoreApplication>

#include <algorithm>

namespace {

struct Ends
{
    float minimum;
    float maximum;
    float centre;
    bool bilinear() const { return minimum < centre && centre < maximum; }
    float clamp(float u) const
    {
        const float lo = std::min(minimum, maximum);
        const float hi = std::max(minimum, maximum);
        return u < lo ? lo : (u > hi ? hi : u);
    }
};

Ends endsOf(const State& state)
{
    return {state.read<float>(NormalizedFloatTranslator::MinimumOffset),
            state.read<float>(NormalizedFloatTranslator::MaximumOffset),
            state.read<float>(BiLinearTranslator::CentreOffset)};
}

} // namespace

BiLinearTranslator::BiLinearTranslator(Property* owner) : NormalizedFloatTranslator(owner) {}

BiLinearTranslator::~BiLinearTranslator() = default;

State BiLinearTranslator::createInitialState(const char* format, float value, float defaultValue,
                                             float grid)
{
    uint8_t* p = nullptr;
    State state = State::makeNormalizedFloat(format, ExtensionSize, &p, value, defaultValue,
                                             -100.0f, 100.0f, grid);
    if (state.size() != BiLinearPayloadSize || !p)
        qFatal("%s",
               qPrintable(QCoreApplication::translate(
                   "FatalWarning", "BilinearTranslator::createInitialState(): size does not fit")));
    ControllerPayload::put<float>(p, CentreOffset, 0.0f);
    state.setType(kType);
    return state;
}

bool BiLinearTranslator::isOwnStateType(const State& state) const
{
    return state.type() == kType;
}

float BiLinearTranslator::toUnnormalized(const State& state, float x) const
{
    const Ends e = endsOf(state);
    x = NormalizedFloatCurve::clampUnit(x);
    if (!e.bilinear())
        return e.clamp(e.minimum + (e.maximum - e.minimum) * x);
    if (x == 0.5f)
        return e.centre;
    if (x > 0.5f)
        return e.centre + (x - 0.5f) * 2.0f * (e.maximum - e.centre);
    return e.minimum + (e.centre - e.minimum) * 2.0f * x;
}

float BiLinearTranslator::toNormalized(const State& state, float u) const
{
    const Ends e = endsOf(state);
    u = e.clamp(u);
    float x;
    if (!e.bilinear())
        x = (e.maximum == e.minimum) ? 0.0f : (u - e.minimum) / (e.maximum - e.minimum);
    else if (u == e.centre)
        x = 0.5f;
    else if (u > e.centre)
        x = (u - e.centre) / (2.0f * (e.maximum - e.centre)) + 0.5f;
    else
        x = (u - e.minimum) / (2.0f * (e.centre - e.minimum));
    return NormalizedFloatCurve::clampUnit(x);
}

void BiLinearTranslator::incValue(bool, bool, float diff, float limit, float, double)
{
    const State s = ownState();
    if (!s.isValid())
        return;
    const float v = std::min(s.read<float>(ValueOffset) + diff, limit);
    sendValueRequest(1, 0, NormalizedFloatCurve::clampUnit(v), 0.0);
}

void BiLinearTranslator::decValue(bool, bool, float diff, float limit, float, double)
{
    const State s = ownState();
    if (!s.isValid())
        return;
    const float v = std::max(s.read<float>(ValueOffset) - diff, limit);
    sendValueRequest(2, 0, NormalizedFloatCurve::clampUnit(v), 0.0);
}
