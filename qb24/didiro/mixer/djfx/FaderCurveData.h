// Constant gains of the fader curve tables and of the trim table: 17 curves of 128 positions for
// the crossfader and for the channel faders, and the 128 trim gains. Read-only, any thread.
#pragma once

namespace djfx {
namespace detail {

extern const float crossfaderCurveData[17][128];
extern const float channelFaderCurveData[17][128];
extern const float trimTableWM55Data[128];

} // namespace detail
} // namespace djfx
