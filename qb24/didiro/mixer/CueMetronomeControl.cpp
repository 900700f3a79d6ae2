#include "didiro/mixer/CueMetronomeControl.h"

#include "didiro/mixer/ChannelMetronome.h"
#include "didiro/mixer/PreferenceStates.h"
#include "didiro/SyncGroup.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"

#include <algorithm>
#include <cmath>

namespace {

State setting(const char* format, int curve, float value, float minimum, float maximum)
{
    return State::createNormalizedFloatWithCurve(format, curve, 0, value, value, minimum, maximum,
                                                 -1.0f);
}

} // namespace

CueMetronomeControl::CueMetronomeControl(StateNode* parent, StateMap* stateMap,
                                         ChannelMetronome* metronome)
    : RefcountedStateNode(parent, "Metronome", stateMap), m_metronome(metronome)
{
    m_on = createProperty("On", State::makeTwoState(false, false, "No", "Yes", true), Observe);
    m_level =
        createProperty("Level", setting("%.2f %%", 2, 0.5f, 0.0f, 100.0f), Observe | Persistent);
    m_decay = createProperty("Decay", setting("%.2f %%", 0, 0.5f, 0.0f, 100.0f), Observe);
    m_pitch = createProperty("Pitch", setting("%.2f", 6, 0.5f, 250.0f, 4000.0f), Observe);
    m_accentPitch =
        createProperty("AccentPitch", setting("%.2f %%", 0, 0.5f, 0.0f, 100.0f), Observe);
    m_accent = createProperty("Accent", setting("%.2f %%", 0, 0.2f, 0.0f, 100.0f), Observe);
    // The first reports come before the handles are kept: the metronome takes every setting
    // (initial or restored) now, so it starts switched off.
    for (Property* p : {m_on.get(), m_level.get(), m_decay.get(), m_pitch.get(),
                        m_accentPitch.get(), m_accent.get()})
        stateChanged(p);
}

CueMetronomeControl::~CueMetronomeControl()
{
    m_accent.reset();
    m_accentPitch.reset();
    m_pitch.reset();
    m_decay.reset();
    m_level.reset();
    m_on.reset();
    m_metronome.reset();
}

void CueMetronomeControl::attachSyncGroup(zul::SyncGroup* group)
{
    if (!group || !m_metronome)
        return;
    // Held for the call: the group takes its own reference.
    zul::refptr<ChannelMetronome> metronome = m_metronome;
    group->setMaster(0, metronome.get());
}

void CueMetronomeControl::stateChanged(Property* property)
{
    if (!property || !m_metronome || PreferenceStates::isIgnoredControllerChange(property))
        return;
    if (property == m_on.get()) {
        if (auto on = property->translatorAs<TwoStateTranslator>())
            m_metronome->setClickEnabled(on->state());
        return;
    }
    auto setting = property->translatorAs<NormalizedFloatTranslator>();
    if (!setting)
        return;
    const float raw = setting->value();
    if (!std::isfinite(raw))
        return;
    const float v = std::clamp(raw, 0.0f, 1.0f);
    if (property == m_level.get())
        m_metronome->setLevel(v * v);
    else if (property == m_decay.get())
        m_metronome->setDecayParameter(v);
    else if (property == m_pitch.get())
        m_metronome->setPitchParameter(v);
    else if (property == m_accentPitch.get())
        m_metronome->setAccentPitchParameter(v);
    else if (property == m_accent.get())
        m_metronome->setAccent(0.7f * v);
}
