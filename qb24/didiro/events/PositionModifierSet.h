// PositionModifierSet: which modifier the stack builds at each of its sixteen places. A place
// without a factory gets a plain PositionModifierBase with that place's identifier, which does
// nothing; the modifiers that exist register their factories in `standard`. Used on the thread
// that builds a stack.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class PositionModifierBase;
class PositionModifierStack;

class PositionModifierSet
{
public:
    static constexpr int PlaceCount = 16;
    using Factory = std::function<std::unique_ptr<PositionModifierBase>(
        PositionModifierStack& stack, int numberOfDecks)>;

    // Every place empty.
    PositionModifierSet() = default;

    // The modifiers of a track deck that are available.
    static PositionModifierSet standard();

    // Sets the factory of a place (0 to 15); an empty factory clears it.
    PositionModifierSet& set(int place, Factory factory);
    bool has(int place) const;

    // Builds the modifier of the place, or the do-nothing placeholder.
    std::unique_ptr<PositionModifierBase> create(int place, PositionModifierStack& stack,
                                                 int numberOfDecks) const;

    // The identifier (`kind`) of the modifier at a place.
    static uint32_t kindOfPlace(int place);

private:
    std::array<Factory, PlaceCount> m_factories;
};
