// DeckAudibleTimeCalculator: the per-deck record of how long the deck has been audible, which the
// sync control keeps (one per deck, in deck order) and reads and writes: the deck's mixer channel
// control, the deck control, four 32-bit accumulators and the didiro's two audio-format values
// (the sample rate first). Created by the didiro after all decks exist. The fields are atomics, so
// the sync control may use them from the idle and the audio thread.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class DeckControl;
class MixerChannelControl;
class MixerControl;

class DeckAudibleTimeCalculator : public zul::refcounted
{
public:
    static constexpr int kWordCount = 4;

    // The mixer control's channel at the deck index (none when it has none) and the deck of that
    // index in `decks` (none when the list is shorter).
    DeckAudibleTimeCalculator(int deckIndex, MixerControl* mixerControl,
                              const std::vector<zul::refptr<DeckControl>>& decks);
    ~DeckAudibleTimeCalculator() override;

    int deckIndex() const { return m_deckIndex; }
    zul::refptr<MixerChannelControl> mixerChannelControl() const { return m_channel; }
    zul::refptr<DeckControl> deck() const { return m_deck; }

    // The accumulators (index 0..3; others read 0 and are not written).
    int32_t word(int index) const;
    void setWord(int index, int32_t value);

    // The didiro's audio-format values: the sample rate and the second value.
    void setAudioFormat(float sampleRate, float second);
    float sampleRate() const { return m_format[0].load(std::memory_order_relaxed); }
    float secondFormatValue() const { return m_format[1].load(std::memory_order_relaxed); }

private:
    zul::refptr<MixerChannelControl> m_channel;
    zul::refptr<DeckControl> m_deck;
    std::array<std::atomic<int32_t>, kWordCount> m_words{};
    std::array<std::atomic<float>, 2> m_format{};
    const int m_deckIndex;
};
