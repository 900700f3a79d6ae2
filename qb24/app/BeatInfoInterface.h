// networkService::BeatInfoInterface: the side of a deck through which the beat info sender reads
// the deck's beat information for other units. The tempo-sync subsystem fills it in; read on the
// network thread.
#pragma once

#include "statemap/base/refcounted.h"

namespace networkService {

class BeatInfoInterface : public virtual zul::Irefcounted
{
public:
    ~BeatInfoInterface() override = default;
};

} // namespace networkService
