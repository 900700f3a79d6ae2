// PreferencesControl: the node "/Client/Preferences" holding the user's preferences. Creates every
// preference property with its type, default, range and flags, the sub-nodes for the unit's
// variant (embedded unit, mixer, decks, scratching) and the profiles node "Profile", and reacts to
// its hold-to-repeat buttons, the sample-counter reset, crash-on-freeze and reset-all. Built on the
// idle thread by the client; reactions run on the thread that changed the property.
#pragma once

#include "didiro/TimedRepeater.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class BrellixTimer;
class DeckPreferencesControl;
class EmbeddedPreferencesControl;
class MixerPreferencesControl;
class ProfilesControl;
class ScratchPreferencesControl;
class StateMap;

class PreferencesControl : public RefcountedStateNode
{
public:
    PreferencesControl(zul::INode* parent, StateMap* map, BrellixTimer* timer);
    ~PreferencesControl() override;

    BrellixTimer* timer() const { return m_timer.get(); }
    ProfilesControl* profiles() const { return m_profiles.get(); }
    EmbeddedPreferencesControl* embedded() const { return m_embedded.get(); }
    MixerPreferencesControl* mixer() const { return m_mixer.get(); }

    // The process-wide crash-on-freeze flag that the freeze report tests: off at start, then the
    // value of "CrashOnFreeze" from its first change after the preferences were built.
    static bool crashOnFreeze();
    static void setCrashOnFreeze(bool on);

    // The names of the ramp-down properties for a configuration, e.g. "RampDownTime/DeckLeft".
    static std::vector<std::string> rampDownNames(bool perLayer, bool perDeck, bool deckLayers,
                                                  unsigned decks);

    void stateChanged(Property* property) override;

private:
    enum Step {
        MbcInputUp,
        MbcInputDown,
        MbcOutputUp,
        MbcOutputDown,
        ToleranceUp,
        ToleranceDown,
        StepCount
    };

    zul::refptr<Property> add(const char* name, const State& initial, int flags);
    void step(Step which);

    zul::refptr<BrellixTimer> m_timer;
    zul::refptr<ProfilesControl> m_profiles;
    std::unique_ptr<Brellix::Utils::TimedRepeater> m_repeaters[StepCount];
    std::vector<zul::refptr<Property>> m_properties;
    zul::refptr<Property> m_resetSampleCounter;
    zul::refptr<Property> m_sampleCounter;
    zul::refptr<Property> m_nudgeSensitivity;
    zul::refptr<Property> m_mbcInput;
    zul::refptr<Property> m_mbcOutput;
    zul::refptr<Property> m_tolerance;
    zul::refptr<Property> m_holdButtons[StepCount];
    zul::refptr<Property> m_crashOnFreeze;
    zul::refptr<Property> m_resetAll;
    zul::refptr<EmbeddedPreferencesControl> m_embedded;
    zul::refptr<MixerPreferencesControl> m_mixer;
    zul::refptr<DeckPreferencesControl> m_deckPreferences;
    zul::refptr<ScratchPreferencesControl> m_scratching;

    static std::atomic<bool> s_crashOnFreeze;
};
