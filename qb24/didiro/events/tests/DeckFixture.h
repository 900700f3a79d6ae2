// A track deck's stack driven by hand as the deck drives it: events dispatched at the start of
// a block, the frames processed one by one and rendered by a scripted reader, the idle step run
// by the test. Single-threaded.
#pragma once

#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/StackEvents.h"
#include "didiro/events/tests/DeckEventsTestSupport.h"

#include <vector>

namespace deckevents_test {

class DeckFixture
{
public:
    static constexpr double Rate = 44100.0;
    // 120 BPM at 44100 Hz: 22050 frames per beat.
    static constexpr double FramesPerBeat = 22050.0;

    explicit DeckFixture(double lengthFrames = 60.0 * Rate,
                         const PositionModifierSet& set = PositionModifierSet::standard(),
                         int decks = 2)
        : stack(zul::make_ref<PositionModifierStack>(0, decks, set)),
          reader(std::make_shared<ScriptedBeatReader>(lengthFrames, Rate)),
          grid(makeGrid(120.0, Rate, lengthFrames))
    {
        stack->setSampleRate(Rate);
    }

    EventManager& events() { return stack->eventManager(); }

    // Installs the track as the deck's load handler does.
    void start(bool withGrid = true)
    {
        StackEvents::Start event;
        event.beatGrid = withGrid ? grid : nullptr;
        event.reader = reader;
        events().dispatchEvent(event);
    }

    template <class E>
    void post(E* event)
    {
        events().postEvent(event);
    }

    // One audio block: queued events, then the frames. Returns the left samples rendered.
    std::vector<float> block(int frames)
    {
        events().tryProcessEvents();
        stack->beginBlock();
        std::vector<float> left;
        left.reserve(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            stack->processFrame();
            float out[2] = {0.0f, 0.0f};
            reader->readFrame(stack->position(), 2, out);
            left.push_back(out[0]);
        }
        stack->endBlock();
        return left;
    }

    // The play position as a frame of the track.
    double frame() const { return reader->frameOf(stack->position()); }

    zul::refptr<PositionModifierStack> stack;
    std::shared_ptr<ScriptedBeatReader> reader;
    zul::refptr<BeatGrid> grid;
};

} // namespace deckevents_test
