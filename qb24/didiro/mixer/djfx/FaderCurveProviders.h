// The curve providers of the fader template djfx::Fader: each turns a curve setting and a
// position (0 to 127) into a linear gain from its table. Any thread.
#pragma once

#include "didiro/mixer/djfx/FaderCurveMap.h"
#include "didiro/mixer/djfx/FaderCurveTable.h"
#include "didiro/mixer/djfx/TrimTableWM55.h"

namespace djfx {

// Channel, master and cue volume: the channel-fader curves.
struct ChannelFaderCurveProvider
{
    static float gain(int curve, int position)
    {
        return FaderCurveMap::channelFader().gainForCurve(curve, position);
    }
};

// Crossfader: the crossfader curves.
struct CrossfaderCurveProvider
{
    static float gain(int curve, int position)
    {
        return FaderCurveTable::crossfader().gainForCurve(curve, position);
    }
};

// Channel trim: the board's trim table with its -14 dB transform; no curve.
struct TrimCurveProvider
{
    static float gain(int, int position) { return TrimTableWM55::instance()[position]; }
};

} // namespace djfx
