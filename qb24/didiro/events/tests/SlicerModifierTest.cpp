// The slicer modifier in a real stack over a scripted reader: where the window lands on
// activation, a slice request that lets the playing cell finish and then repeats the slice to the
// sample, halving and doubling, fixed and moving windows, and the idle announcements.
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/SlicerEvents.h"
#include "didiro/events/SlicerModifier.h"
#include "didiro/events/tests/DeckFixture.h"

#include <gtest/gtest.h>

#include <vector>

using deckevents_test::DeckFixture;

namespace {

using SlicerPlaces = PositionModifierStack;
// A deck tempo at which a frame is 2^-14 beats: positions stay exact.
const double SlicerExactTempo = 60.0 * 44100.0 / 16384.0;
const int FramesPerSliceBeat = 16384;

struct SlicerDeck : DeckFixture
{
    SlicerDeck()
    {
        start();
        PlaybackEvents::TempoChange tempo(SlicerExactTempo);
        events().dispatchEvent(tempo);
        events().addCompletionHandler(this, &SlicerDeck::onSlice);
        events().addCompletionHandler(this, &SlicerDeck::onForce);
    }
    ~SlicerDeck()
    {
        events().removeCompletionHandler(this, &SlicerDeck::onSlice);
        events().removeCompletionHandler(this, &SlicerDeck::onForce);
    }
    SlicerModifier& slicer()
    {
        return *dynamic_cast<SlicerModifier*>(stack->modifier(SlicerPlaces::SlicerPlace));
    }
    void goTo(double beat)
    {
        stack->relativeJump(beat - stack->position(), *stack->modifier(SlicerPlaces::SeekPlace));
    }
    template <class E>
    E send(E event)
    {
        events().dispatchEvent(event);
        return event;
    }
    void onSlice(SlicerEvents::ActiveSliceChanged& e) { slices.push_back(e.value); }
    void onForce(SlicerEvents::ForceToFixed&) { ++forced; }
    std::vector<unsigned> slices;
    int forced = 0;
};

struct ActivateCase
{
    uint32_t direction;
    bool playing;
    double position;
    bool accepted;
    double start;
};

class SlicerActivation : public ::testing::TestWithParam<ActivateCase>
{
};

TEST_P(SlicerActivation, PlacesTheWindowByTheBar)
{
    const ActivateCase c = GetParam();
    SlicerDeck deck;
    PlaybackEvents::DirectionChange direction(c.direction, false);
    deck.send(direction);
    deck.goTo(c.position);
    if (c.playing)
        deck.send(PlaybackEvents::Play());
    const auto answer = deck.send(SlicerEvents::Activate());
    EXPECT_EQ(answer.accepted, c.accepted);
    if (c.accepted) {
        EXPECT_DOUBLE_EQ(deck.slicer().slicerLoop().start, c.start);
        EXPECT_DOUBLE_EQ(deck.slicer().slicerLoop().end, c.start + 8.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SlicerActivation,
                         ::testing::Values(ActivateCase{0, false, 13.5, true, 12.0},
                                           ActivateCase{0, true, 15.2, true, 16.0},
                                           ActivateCase{0, true, 13.5, true, 12.0},
                                           ActivateCase{1, true, 12.5, true, 4.0},
                                           ActivateCase{1, true, 14.5, true, 8.0},
                                           ActivateCase{0, true, 2.0, true, 0.0}));

// PlaySlice 3 at beat 13.4 in [12, 20]: the cell [13, 14] plays to its end, then slice [15, 16]
// repeats; PlaySlice 5 while slicing takes effect at 16.0 with a jump to 17.0.
TEST(SlicerModifier, SlicesFollowTheCellsToTheSample)
{
    SlicerDeck deck;
    deck.send(SlicerEvents::Fixed(true));
    deck.goTo(12.0);
    deck.post(new PlaybackEvents::Play);
    deck.block(0);
    deck.send(SlicerEvents::Activate());
    deck.block(int(1.4 * FramesPerSliceBeat) - 1);
    deck.send(SlicerEvents::PlaySlice(3));
    const double at = deck.stack->position();
    const int toCellEnd = int((14.0 - at) * FramesPerSliceBeat);
    auto left = deck.block(toCellEnd + 2 * FramesPerSliceBeat);
    // The frame that reaches 14.0 sounds as the start of slice 3.
    EXPECT_EQ(left[size_t(toCellEnd - 2)], float(deck.reader->frameOf(14.0 - 1.0 / 16384)));
    EXPECT_EQ(left[size_t(toCellEnd - 1)], float(deck.reader->frameOf(15.0)));
    EXPECT_EQ(left[size_t(toCellEnd - 1 + FramesPerSliceBeat)], float(deck.reader->frameOf(15.0)));
    deck.send(SlicerEvents::PlaySlice(5));
    left = deck.block(FramesPerSliceBeat);
    EXPECT_EQ(left.back(), float(deck.reader->frameOf(17.0)));

    // Halving twice: from the next boundary the slice repeats as [17, 17.25].
    deck.send(SlicerEvents::Halve());
    deck.send(SlicerEvents::Halve());
    left = deck.block(FramesPerSliceBeat + FramesPerSliceBeat / 4);
    EXPECT_DOUBLE_EQ(deck.slicer().sliceLoop().end, 17.25);
    EXPECT_EQ(left.back(), float(deck.reader->frameOf(17.0)));
    for (int i = 0; i < 5; ++i)
        deck.send(SlicerEvents::Halve());
    EXPECT_DOUBLE_EQ(deck.slicer().targetSliceLength(), 0.125);
    for (int i = 0; i < 5; ++i)
        deck.send(SlicerEvents::Double());
    EXPECT_DOUBLE_EQ(deck.slicer().targetSliceLength(), 1.0);

    // Stop slicing: the repetition ends at its boundary and playback runs on.
    deck.send(SlicerEvents::StopSlicing());
    deck.block(FramesPerSliceBeat);
    EXPECT_FALSE(deck.slicer().sliceLoop().active);
    EXPECT_GT(deck.stack->position(), 17.5);
}

TEST(SlicerModifier, FixedWindowWrapsMovingWindowAdvances)
{
    for (bool fixed : {true, false}) {
        SlicerDeck deck;
        deck.send(SlicerEvents::Fixed(fixed));
        deck.goTo(12.0);
        deck.post(new PlaybackEvents::Play);
        deck.block(0);
        deck.send(SlicerEvents::Activate());
        deck.block(8 * FramesPerSliceBeat);
        if (fixed) {
            EXPECT_DOUBLE_EQ(deck.stack->position(), 12.0);
            EXPECT_DOUBLE_EQ(deck.slicer().slicerLoop().start, 12.0);
        } else {
            EXPECT_DOUBLE_EQ(deck.stack->position(), 20.0);
            EXPECT_DOUBLE_EQ(deck.slicer().slicerLoop().start, 20.0);
        }
    }
}

TEST(SlicerModifier, IdleAnnouncesTheSliceAndTheEndOfTheTrackForcesFixed)
{
    SlicerDeck deck;
    deck.send(SlicerEvents::Fixed(true));
    deck.goTo(13.5);
    deck.post(new PlaybackEvents::Play);
    deck.block(0);
    deck.send(SlicerEvents::Activate()); // [12, 20]
    deck.goTo(17.9);
    deck.block(0);
    deck.stack->idle();
    deck.goTo(19.99);
    deck.block(0);
    deck.stack->idle();
    deck.post(new PlaybackEvents::Stop);
    deck.block(0);
    deck.stack->idle();
    EXPECT_EQ(deck.slices, (std::vector<unsigned>{6, 8, 0}));
    // An immediate stop ends the announcement as well.
    deck.post(new PlaybackEvents::Play);
    deck.block(0);
    deck.stack->idle();
    deck.post(new PlaybackEvents::StopImmediately);
    deck.block(0);
    deck.stack->idle();
    EXPECT_EQ(deck.slices, (std::vector<unsigned>{6, 8, 0, 8, 0}));

    // A track whose playable range ends at beat 26: the next window [20, 28] does not fit.
    DeckFixture shortDeck(26.0 * 22050.0);
    shortDeck.start();
    int forced = 0;
    struct Counter
    {
        int* count;
        void onForce(SlicerEvents::ForceToFixed&) { ++*count; }
    } counter{&forced};
    shortDeck.events().addCompletionHandler(&counter, &Counter::onForce);
    shortDeck.stack->relativeJump(13.0, *shortDeck.stack->modifier(SlicerPlaces::SeekPlace));
    SlicerEvents::Activate activate;
    shortDeck.events().dispatchEvent(activate);
    EXPECT_TRUE(activate.accepted);
    EXPECT_EQ(forced, 0); // never from the audio thread
    shortDeck.stack->idle();
    EXPECT_EQ(forced, 1);
    shortDeck.stack->idle();
    EXPECT_EQ(forced, 1);
    shortDeck.events().removeCompletionHandler(&counter, &Counter::onForce);
}

} // namespace
