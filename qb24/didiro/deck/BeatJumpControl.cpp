#include "didiro/deck/BeatJumpControl.h"

#include "didiro/deck/DeckProperties.h"
#include "didiro/deck/TrackDeck.h"
#include "didiro/events/JumpEvents.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/SlipModeModifier.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "statemap/tree/State.h"

#include <cmath>

namespace {
// The prebuffer purpose of beat jumps.
constexpr int kBeatJumpPrebuffer = 2;
} // namespace

BeatJumpControl::BeatJumpControl(StateNode* trackNode, StateMap* map, int deckIndex,
                                 zul::refptr<TrackDeck> trackDeck,
                                 std::function<int()> autoLoopIndex)
    : RefcountedStateNode(trackNode, "BeatJump", map), m_trackDeck(std::move(trackDeck)),
      m_autoLoopIndex(std::move(autoLoopIndex)), m_deckIndex(deckIndex)
{
    // Observers hold the node during a notification; a count held through construction keeps
    // that from releasing a node nobody owns yet.
    incrementRefCount();
    m_jumpBack = createProperty("JumpBack", State::makeActionTrigger("", ""), Observe);
    m_jumpForward = createProperty("JumpForward", State::makeActionTrigger("", ""), Observe);
    decrementRefCount();
}

BeatJumpControl::~BeatJumpControl() = default;

double BeatJumpControl::distanceForIndex(int index)
{
    return std::ldexp(0.03125, index);
}

void BeatJumpControl::stateChanged(Property* property)
{
    if (!property || deckprops::onlyPresentationChanged(property))
        return;
    const bool back = property == m_jumpBack.get();
    if (!back && property != m_jumpForward.get())
        return;
    const zul::refptr<Property>& trigger = back ? m_jumpBack : m_jumpForward;
    if (!deckprops::isOn(trigger))
        return;
    const int index = m_autoLoopIndex ? m_autoLoopIndex() : -1;
    if (index >= 0) {
        const double distance = distanceForIndex(index);
        jump(back ? -distance : distance);
    }
    // Back to false, so the next press notifies anew.
    deckprops::setOn(trigger, false);
}

void BeatJumpControl::jump(double beats)
{
    if (!m_trackDeck)
        return;
    double from = m_trackDeck->lastBeatPosition();
    auto* slip = dynamic_cast<SlipModeModifier*>(
        m_trackDeck->stack().modifier(PositionModifierStack::SlipModePlace));
    if (slip && slip->publishedInAction())
        from = slip->publishedShadow();
    EventManager& events = m_trackDeck->eventManager();
    if (std::isfinite(from + beats))
        events.postEvent(
            new TimeStretchingEvents::CreatePreBufferAt(from + beats, kBeatJumpPrebuffer));
    events.postEvent(new JumpEvents::JumpByBeats(beats));
}
