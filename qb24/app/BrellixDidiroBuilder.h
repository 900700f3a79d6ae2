// BrellixDidiroBuilder: the client's didiro initialisation. Builds the BrellixDidiro and, under
// "/Didiro", every didiro-wide control in a fixed order (mixer, auto-play, decks, master section,
// gig timer, the didiro's own properties, sync, deck doubling, beat keeper, network tempo and beat
// services, instant doubling, silence detection, legacy BPM redirects), announces every property
// once, hands the client's audio info to the didiro and registers the freeze probe "Audio".
// BrellixClient::initDidiro fills the inputs from its members, runs build() once on the idle
// thread after its own initialisation, and keeps the two results.
#pragma once

#include "didiro/BrellixAudioInfo.h"
#include "didiro/trackdata/ITrackDataFactory.h"
#include "statemap/base/refptr.h"

#include <memory>

class BrellixDidiro;
class BrellixTimer;
class ITrackDataFactory;
class LibrarianController;
class LocationControl;
class PreviewPlayerController;
class Property;
class StateMap;
class ZonePlayerController;
class zulDeviceManager;
namespace zulFreezeDetector {
class Probe;
}
namespace zulNetworkExchange {
class AbstractNetwork;
}

class BrellixDidiroBuilder
{
public:
    // What the client hands over; every pointer but stateMap may be null.
    struct Inputs
    {
        StateMap* stateMap = nullptr;
        BrellixTimer* timer = nullptr;
        zulDeviceManager* deviceManager = nullptr;
        LocationControl* locationControl = nullptr;
        // "/Host/AudioDeviceSampleRates", "/Host/AudioDeviceUpSampleRates" and
        // "/Host/AudioDeviceBufferSizes" (string lists); looked up in the map when null.
        Property* sampleRates = nullptr;
        Property* upSampleRates = nullptr;
        Property* bufferSizes = nullptr;
        // The client's audio info; its sample rate is filled from the configuration (44100 when
        // there is none). Null: a local one is used.
        BrellixAudioInfo* audioInfo = nullptr;
        zul::refptr<ITrackDataFactory> trackDataFactory;
        LibrarianController* librarianController = nullptr;
        // The library controller's zone-output and preview players, handed to the mixer control.
        ZonePlayerController* zonePlayerController = nullptr;
        PreviewPlayerController* previewPlayerController = nullptr;
        // The application's network exchange; null when networking is off.
        zulNetworkExchange::AbstractNetwork* network = nullptr;
    };

    struct Result
    {
        zul::refptr<BrellixDidiro> didiro;
        // Pinged by the client's audio processing on every audio callback.
        std::shared_ptr<zulFreezeDetector::Probe> audioProbe;
    };

    // Sample rate used when neither the configuration nor the client gives one.
    static constexpr uint32_t kFallbackSampleRate = 44100;

    static Result build(const Inputs& inputs);
};
