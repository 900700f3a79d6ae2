#include "didiro/events/PositionModifierSet.h"

#include "didiro/events/PlaybackModifier.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/SeekModifier.h"

PositionModifierSet PositionModifierSet::standard()
{
    PositionModifierSet set;
    set.set(PositionModifierStack::PlaybackPlace, [](PositionModifierStack& stack, int) {
        return std::unique_ptr<PositionModifierBase>(new PlaybackModifier(&stack));
    });
    set.set(PositionModifierStack::SeekPlace, [](PositionModifierStack& stack, int) {
        return std::unique_ptr<PositionModifierBase>(new SeekModifier(&stack));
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
