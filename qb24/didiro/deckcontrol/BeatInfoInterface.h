// networkService::BeatInfoInterface: the side of a deck through which the beat-info service reads
// the deck's beat information for other units: one query that returns the deck's beat-info
// record, eight 32-bit words that the deck's active player keeps (the track deck control's; a
// deck type without one answers zeros). Implemented by the deck control. Called on the beat-info
// service's thread (the audio thread while the sender holds its record lock), so an
// implementation must not block, allocate or throw.
#pragma once

#include "statemap/base/refcounted.h"

#include <array>
#include <cstdint>

namespace networkService {

using BeatInfoRecord = std::array<uint32_t, 8>;

class BeatInfoInterface : public virtual zul::Irefcounted
{
public:
    ~BeatInfoInterface() override = default;

    virtual BeatInfoRecord beatInfo() const = 0;
};

} // namespace networkService
