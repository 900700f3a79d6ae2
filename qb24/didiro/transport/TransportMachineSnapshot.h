// TransportMachineSnapshot: hands a deck's transport state to another deck when a deck is doubled:
// the source machine written as a text archive, and the destination machine replaced by one read
// from it. Idle thread; never stored or sent to other units.
#pragma once

#include <string>

class PlayCueControl;

class TransportMachineSnapshot
{
public:
    // The source control's machine as a snapshot, taken under its mutex.
    static std::string save(PlayCueControl& source);
    // Leaves the destination's current state, replaces its machine by the snapshot's and enters
    // the restored state, all under the destination's mutex. A malformed snapshot throws a Boost
    // archive exception after the old state was left; the old machine is kept.
    static void restore(PlayCueControl& destination, const std::string& snapshot);
};
