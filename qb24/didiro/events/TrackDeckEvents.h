// TrackDeckEvents: loading and unloading a track deck. The deck's handler swaps the reader and
// track data with its own on the audio thread, so the event carries the previous ones back and
// releases them when it is deleted on the idle thread.
#pragma once

#include "didiro/events/BeatAudioReaderBase.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/events/Event.h"
#include "didiro/trackdata/ITrackData.h"

#include <memory>

namespace TrackDeckEvents {

struct Load : Event
{
    std::shared_ptr<BeatAudioReaderBase> reader;
    zul::refptr<ITrackData> trackData;
    zul::refptr<BeatGrid> beatGrid;
    bool done = false;
};

struct UnLoad : Event
{
    std::shared_ptr<BeatAudioReaderBase> reader;
    zul::refptr<ITrackData> trackData;
    zul::refptr<BeatGrid> beatGrid;
    bool done = false;
};

} // namespace TrackDeckEvents
