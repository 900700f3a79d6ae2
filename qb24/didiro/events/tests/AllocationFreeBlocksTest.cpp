// The audio blocks of a deck's stack allocate nothing while every modifier acts: playing in an
// engaged loop with slip mode on, a loop roll, the slicer slicing, a scratch with a platter
// buffer and a brake. The test executable counts the global operator new of the thread that runs
// the blocks.
#include "didiro/events/LoopEvents.h"
#include "didiro/events/LoopRollEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/RampDownEvents.h"
#include "didiro/events/ScratchEvents.h"
#include "didiro/events/ScratchModifier.h"
#include "didiro/events/SlicerEvents.h"
#include "didiro/events/SlipModeEvents.h"
#include "didiro/events/tests/DeckFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

thread_local bool countingAllocations = false;
thread_local unsigned long countedAllocations = 0;

void* countedAllocation(std::size_t size)
{
    if (countingAllocations)
        ++countedAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size)
{
    return countedAllocation(size);
}
void* operator new[](std::size_t size)
{
    return countedAllocation(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using deckevents_test::DeckFixture;
using AllocationPlaces = PositionModifierStack;

// Runs blocks with no queued event (the requests' own events are allocated by their senders on
// other threads) and counts what the blocks allocate.
unsigned long allocationsOfBlocks(DeckFixture& deck, int blocks)
{
    deck.events().tryProcessEvents();
    std::vector<float> sink(256);
    countedAllocations = 0;
    countingAllocations = true;
    for (int b = 0; b < blocks; ++b) {
        deck.stack->beginBlock();
        for (int i = 0; i < 256; ++i) {
            deck.stack->processFrame();
            float out[2];
            deck.reader->readFrame(deck.stack->position(), 2, out);
            sink[size_t(i)] = out[0];
        }
        deck.stack->endBlock();
    }
    countingAllocations = false;
    return countedAllocations;
}

template <class E>
void dispatch(DeckFixture& deck, E event)
{
    deck.events().dispatchEvent(event);
}

TEST(AllocationFreeBlocks, EveryModifierActing)
{
    DeckFixture deck;
    deck.start();
    RampDownEvents::ChangeRampTime ramp(0.5);
    deck.events().sendEvent(ramp, EventManager::Registry::Completion);
    deck.stack->quantizer().value = 8.0;
    deck.stack->quantizer().analysed = true;
    deck.stack->relativeJump(8.0, *deck.stack->modifier(AllocationPlaces::SeekPlace));
    dispatch(deck, SlipModeEvents::ActiveChangeEvent(true));
    deck.post(new PlaybackEvents::Play);

    // An engaged 1-beat loop with slip on.
    LoopEvents::CreateLoopAt at;
    at.region.start = 8.0;
    at.region.end = 9.0;
    dispatch(deck, at);
    EXPECT_EQ(allocationsOfBlocks(deck, 400), 0u);

    // A loop roll on top.
    LoopRollEvents::DividerChange roll;
    roll.divider = 16;
    dispatch(deck, roll);
    EXPECT_EQ(allocationsOfBlocks(deck, 400), 0u);
    roll.divider = 0;
    dispatch(deck, roll);

    // The slicer slicing.
    dispatch(deck, SlicerEvents::Activate());
    dispatch(deck, SlicerEvents::PlaySlice(2));
    dispatch(deck, SlicerEvents::Halve());
    EXPECT_EQ(allocationsOfBlocks(deck, 400), 0u);
    dispatch(deck, SlicerEvents::Deactivate());

    // A scratch with the platter's movements, then a brake.
    std::vector<double> movements(256, -0.5);
    dispatch(deck, ScratchEvents::Start());
    auto* scratch =
        dynamic_cast<ScratchModifier*>(deck.stack->modifier(AllocationPlaces::ScratchPlace));
    ASSERT_NE(scratch, nullptr);
    scratch->setMovements(movements.data(), uint32_t(movements.size()));
    EXPECT_EQ(allocationsOfBlocks(deck, 1), 0u);
    dispatch(deck, ScratchEvents::Stop());
    deck.post(new PlaybackEvents::Stop);
    EXPECT_EQ(allocationsOfBlocks(deck, 400), 0u);
}

} // namespace
