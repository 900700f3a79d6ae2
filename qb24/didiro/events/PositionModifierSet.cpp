#include "didiro/events/PositionModifierSet.h"

#include "didiro/events/CueModifier.h"
#include "didiro/events/InstantDoubleModifier.h"
#include "didiro/events/LoopModifier.h"
#include "didiro/events/LoopRollModifier.h"
#include "didiro/events/PlaybackModifier.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/QuickCueModifier.h"
#include "didiro/events/RampDownModifier.h"
#include "didiro/events/ScratchModifier.h"
#include "didiro/events/SlipModeModifier.h"
#include "didiro/events/SeekModifier.h"
#include "didiro/events/SlicerModifier.h"
#include "didiro/events/SyncModifier.h"

PositionModifierSet PositionModifierSet::standard()
{
    PositionModifierSet set;
    set.set(PositionModifierStack::PlaybackPlace, [](PositionModifierStack& stack, int) {
        return std::unique_ptr<PositionModifierBase>(new PlaybackModifier(&stack));
    });
    set.set(PositionModifierStack::SlicerPlace, [](PositionModifierStack& stack, int) {
        return std::unique_ptr<PositionModifierBase>(new SlicerModifier(&stack));
    });
    set.set(PositionModifierStack::SlipModePlace, [](PositionModifierStack& stack, int) {
        return std::unique_ptr<PositionModifierBase>(new SlipModeModifier(&stack));
    });
    set.set(PositionModifierStack::LoopRollPlace, [](PositionModifierStack& stack, int) {
        return std::unique_ptr<PositionModifierBase>(new LoopRollModifier(&stack));
    });
    set.set(PositionModifierStack::LoopPlace, [](PositionModifierStack& stack, int) {
        return std::unique_ptr<PositionModifierBase>(new LoopModifier(&stack));
    });
    set.set(PositionModifierStack::QuickCuePlace, QuickCueModifier::factory());
    set.set(PositionModifierStack::CuePlace, CueModifier::factory());
    set.set(PositionModifierStack::SyncPlace, SyncModifier::factory());
    set.set(PositionModifierStack::ScratchPlace, [](PositionModifierStack& stack, int) {
        return std::unique_ptr<PositionModifierBase>(new ScratchModifier(&stack));
    });
    set.set(PositionModifierStack::RampDownPlace, [](PositionModifierStack& stack, int) {
        return std::unique_ptr<PositionModifierBase>(new RampDownModifier(&stack));
    });
    set.set(PositionModifierStack::SeekPlace, [](PositionModifierStack& stack, int) {
        return std::unique_ptr<PositionModifierBase>(new SeekModifier(&stack));
    });
    set.set(PositionModifierStack::InstantDoublePlace, [](PositionModifierStack& stack, int) {
        return std::unique_ptr<PositionModifierBase>(new InstantDoubleModifier(&stack));
    });
    return set;
}

PositionModifierSet& PositionModifierSet::set(int place, Factory factory)
{
    if (place >= 0 && place < PlaceCount)
        m_factories[static_cast<size_t>(place)] = std::move(factory);
    return *this;
}

bool PositionModifierSet::has(int place) const
{
    return place >= 0 && place < PlaceCount &&
           static_cast<bool>(m_factories[static_cast<size_t>(place)]);
}

std::unique_ptr<PositionModifierBase>
PositionModifierSet::create(int place, PositionModifierStack& stack, int numberOfDecks) const
{
    std::unique_ptr<PositionModifierBase> modifier;
    if (has(place))
        modifier = m_factories[static_cast<size_t>(place)](stack, numberOfDecks);
    if (!modifier)
        modifier = std::make_unique<PositionModifierBase>(&stack, kindOfPlace(place));
    return modifier;
}

uint32_t PositionModifierSet::kindOfPlace(int place)
{
    return place == PositionModifierStack::TimeStretchingPlace
               ? PositionModifierBase::TimeStretchingKind
               : static_cast<uint32_t>(place);
}
