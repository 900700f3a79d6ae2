#include "didiro/deckcontrol/DeckAudibleTimeCalculator.h"

#include "didiro/mixer/Mixer.h"
#include "didiro/mixer/MixerChannelControl.h"
#include "didiro/mixer/MixerControl.h"
#include "didiro/deckcontrol/DeckControl.h"

DeckAudibleTimeCalculator::DeckAudibleTimeCalculator(
    int deckIndex, MixerControl* mixerControl, const std::vector<zul::refptr<DeckControl>>& decks)
    : m_deckIndex(deckIndex)
{
    if (mixerControl && deckIndex >= 0)
        m_channel = mixerControl->channelControl(static_cast<unsigned>(deckIndex));
    if (deckIndex >= 0 && static_cast<size_t>(deckIndex) < decks.size())
        m_deck = decks[static_cast<size_t>(deckIndex)];
    for (auto& word : m_words)
        word.store(0, std::memory_order_relaxed);
    for (auto& value : m_format)
        value.store(0.0f, std::memory_order_relaxed);
}

DeckAudibleTimeCalculator::~DeckAudibleTimeCalculator()
{
    m_deck.reset();
    m_channel.reset();
}

int32_t DeckAudibleTimeCalculator::word(int index) const
{
    if (index < 0 || index >= kWordCount)
        return 0;
    return m_words[static_cast<size_t>(index)].load(std::memory_order_relaxed);
}

void DeckAudibleTimeCalculator::setWord(int index, int32_t value)
{
    if (index < 0 || index >= kWordCount)
        return;
    m_words[static_cast<size_t>(index)].store(value, std::memory_order_relaxed);
}

void DeckAudibleTimeCalculator::setAudioFormat(float sampleRate, float second)
{
    m_format[0].store(sampleRate, std::memory_order_relaxed);
    m_format[1].store(second, std::memory_order_relaxed);
}
