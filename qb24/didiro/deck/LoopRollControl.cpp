#include "didiro/deck/LoopRollControl.h"

#include "didiro/deck/DeckProperties.h"
#include "didiro/deck/TrackDeck.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/LoopRollEvents.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/deckparts/DeckTypeChecker.h"
#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/tree/State.h"

#include <algorithm>
#include <string>

const int LoopRollControl::Dividers[ButtonCount] = {32, 24, 16, 12, 8, 6, 4, 2};
const char* const LoopRollControl::Labels[ButtonCount] = {"1/8", "1/4T", "1/4", "1/2T",
                                                          "1/2", "1T",   "1",   "2"};

LoopRollControl::LoopRollControl(StateNode* trackNode, StateMap* map, int deckIndex,
                                 zul::refptr<TrackDeck> trackDeck)
    : RefcountedStateNode(trackNode, "Loop", map), m_trackDeck(std::move(trackDeck)),
      m_deckType(zul::make_ref<DeckTypeChecker>(map, deckIndex)), m_deckIndex(deckIndex)
{
    incrementRefCount();
    for (int i = 0; i < ButtonCount; ++i) {
        const std::string name = "QuickLoop" + std::to_string(i + 1);
        zul::refptr<Property> pad = createProperty(
            name, State::createHoldButton(false, false, "Off", "On", false), Observe);
        deckprops::setEditable(pad, false);
        m_pads.push_back(pad);
        createProperty(name + "Label", State::makeString(Labels[i]), 0);
    }
    if (m_trackDeck)
        m_trackDeck->eventManager().addCompletionHandler(this, &LoopRollControl::onDividerChanged);
    decrementRefCount();
}

LoopRollControl::~LoopRollControl()
{
    if (m_trackDeck)
        m_trackDeck->eventManager().removeCompletionHandler(this,
                                                            &LoopRollControl::onDividerChanged);
}

void LoopRollControl::onDividerChanged(LoopRollEvents::DividerChange& change)
{
    // The prebuffer purpose of rolls.
    constexpr int kRollPrebuffer = 46;
    if (change.rollActive && m_trackDeck)
        m_trackDeck->eventManager().postEvent(
            new TimeStretchingEvents::CreatePreBufferAt(change.start, kRollPrebuffer));
}

void LoopRollControl::stateChanged(Property* property)
{
    // During construction a button reports itself before it is in the list.
    for (int i = 0; i < int(m_pads.size()); ++i) {
        const zul::refptr<Property>& pad = m_pads[size_t(i)];
        if (pad.get() != property)
            continue;
        // Presentation changes (editable, labels) are no presses.
        if (deckprops::external(pad) && deckprops::external(pad)->lastChangeType() > 4)
            return;
        // Rolls belong to track decks.
        if (m_deckType && !m_deckType->isDeckType(0))
            return;
        const bool down = deckprops::isOn(pad);
        std::lock_guard<std::mutex> lock(m_heldMutex);
        const auto held = std::find(m_held.begin(), m_held.end(), i);
        if (down && held == m_held.end()) {
            m_held.push_back(i);
            requestDivider(Dividers[i]);
        } else if (!down && held != m_held.end()) {
            const bool wasRolling = held + 1 == m_held.end();
            m_held.erase(held);
            if (m_held.empty())
                requestDivider(0);
            else if (wasRolling)
                requestDivider(Dividers[m_held.back()]);
        }
        return;
    }
}

void LoopRollControl::requestDivider(int divider)
{
    if (!m_trackDeck)
        return;
    auto* change = new LoopRollEvents::DividerChange;
    change->divider = uint32_t(divider);
    m_trackDeck->eventManager().postEvent(change);
}

void LoopRollControl::setPadsEditable(bool editable)
{
    for (const zul::refptr<Property>& pad : m_pads) {
        if (deckprops::external(pad))
            deckprops::setEditable(pad, editable);
    }
}

void LoopRollControl::refreshPads()
{
    for (const zul::refptr<Property>& pad : m_pads) {
        if (deckprops::external(pad))
            pad->notifyStateChanged();
    }
}
