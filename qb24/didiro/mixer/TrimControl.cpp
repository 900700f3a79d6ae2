#include "didiro/mixer/TrimControl.h"

#include "didiro/mixer/PreferenceStates.h"
#include "didiro/mixer/djfx/TrimTableWM55.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/tree/State.h"

#include <cmath>

TrimControl::TrimControl(StateNode* parent, StateMap* stateMap)
    : RefcountedStateNode(parent, "Trim", stateMap), m_fader(new TrimFader)
{
    m_knob = createProperty("Knob", State::createIntegerWithValue(64, 0, 127), Observe);
    // The knob's first report may come before the handle is kept: the fader takes it now.
    stateChanged(m_knob.get());
}

TrimControl::~TrimControl()
{
    m_knob.reset();
    m_fader.reset();
}

float TrimControl::gainAt(int position)
{
    return TrimTableWM55::instance()[position];
}

int TrimControl::positionForGain(float target)
{
    constexpr int last = int(TrimTableWM55::size()) - 1;
    int g;
    if (!(target > gainAt(0))) {
        g = 0;
    } else if (target > gainAt(last)) {
        g = last;
    } else {
        // The first entry whose gain reaches the target, then the nearer of it and the one below.
        int lo = 0;
        int hi = last;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (gainAt(mid) >= target)
                hi = mid;
            else
                lo = mid + 1;
        }
        const int k = lo;
        g = (k > 0 && gainAt(k) - target > target - gainAt(k - 1)) ? k - 1 : k;
    }
    // Never above the target.
    if (g > 0 && target < gainAt(g))
        --g;
    return g;
}

void TrimControl::stateChanged(Property* property)
{
    if (!property || property != m_knob.get() ||
        PreferenceStates::isIgnoredControllerChange(property))
        return;
    if (auto knob = property->translatorAs<IntegerTranslator>())
        m_fader->setPosition(knob->unnormalizedValue() & 0xFF);
}
