// ITrackDataFactory: the factory of the track data (everything known about a loaded track) that
// the client owns and hands to the didiro, the decks and the script root. The track-loading
// subsystem implements it; until then it only marks the seam. Any thread.
#pragma once

#include "statemap/base/refcounted.h"

class ITrackDataFactory : public zul::refcounted
{
public:
    ~ITrackDataFactory() override = default;
};
