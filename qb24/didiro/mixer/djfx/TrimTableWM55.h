// TrimTableWM55: the trim gains of the board for trim positions 0 to 127 (from silence over
// about -77 dB to +19.5 dB), each looked up times 0.19952624 (-14 dB), so that the trim at its
// centre passes about -13.94 dB. Built once, read-only, any thread.
#pragma once

#include "didiro/mixer/djfx/TableView.h"

class TrimTableWM55 : public djfx::TableView<float, 128u>
{
public:
    TrimTableWM55();
    ~TrimTableWM55() override;

    static constexpr float Attenuation = 0.19952624f;
    static float attenuate(float value) { return value * Attenuation; }

    static const TrimTableWM55& instance();
};
