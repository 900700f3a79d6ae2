#include "didiro/mixer/ZoneChannelControl.h"

#include "didiro/mixer/ZoneChannel.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"

ZoneChannelControl::ZoneChannelControl(StateNode* parent, StateMap* stateMap, ZoneChannel* chain)
    : RefcountedStateNode(parent, "Zone", stateMap), m_chain(chain)
{
    m_active =
        createProperty("Active", State::makeTwoState(false, false, "Off", "On", true), Observe);
    m_sendMainMix = createProperty("SendMainMixToZoneOut",
                                   State::makeTwoState(true, true, "Off", "On", true), 0);
    // The observation may report the initial value before the handle is stored: apply it now.
    stateChanged(m_active.get());
}

// Handles are released in the reverse order of creation; null handles are skipped.
ZoneChannelControl::~ZoneChannelControl()
{
    m_sendMainMix.reset();
    m_active.reset();
}

void ZoneChannelControl::stateChanged(Property* property)
{
    if (!property || property != m_active.get() || !m_chain)
        return;
    auto active = property->translatorAs<TwoStateTranslator>();
    zul::Dsp* player = m_chain->dsp(0);
    if (!active || !player)
        return;
    player->setEnabled(active->state());
}
