#include "didiro/mixer/djfx/TrimTableWM55.h"

#include "didiro/mixer/djfx/FaderCurveData.h"

TrimTableWM55::TrimTableWM55()
    : djfx::TableView<float, 128u>(djfx::detail::trimTableWM55Data, &TrimTableWM55::attenuate)
{}

TrimTableWM55::~TrimTableWM55() = default;

const TrimTableWM55& TrimTableWM55::instance()
{
    static const TrimTableWM55 table;
    return table;
}
