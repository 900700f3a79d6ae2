#include "app/DeckAudibleTimeCalculator.h"

DeckAudibleTimeCalculator::DeckAudibleTimeCalculator(int deckIndex, MixerControl* mixerControl,
                                                     DeckControl* deckControl)
    : m_deckIndex(deckIndex), m_mixerControl(mixerControl), m_deckControl(deckControl)
{}
