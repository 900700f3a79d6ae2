// EqualizerCrossoverTables: the precomputed crossover sections of the channel equalizer, four
// ordered maps from a crossover frequency (19 low and 19 high frequencies) to a second-order
// low-pass or high-pass section (Q 0.5, designed for 44100 Hz and used at every rate), and the
// lookup of a crossover frequency from a normalised preference value. Built once, read-only,
// any thread.
#pragma once

#include "didiro/mixer/BiquadSection.h"

#include <array>
#include <map>

class EqualizerCrossoverTables
{
public:
    using Table = std::map<unsigned, BiquadSection>;

    static const std::array<unsigned, 19>& lowFrequencies();
    static const std::array<unsigned, 19>& highFrequencies();

    static const Table& lowCrossoverLowpass();
    static const Table& lowCrossoverHighpass();
    static const Table& highCrossoverLowpass();
    static const Table& highCrossoverHighpass();

    // The crossover frequencies of a normalised preference value v (0 to 1): the key at index
    // round(v x 18) of the low list, and ten times it for the high crossover.
    static unsigned lowFrequencyFor(double value);
    static unsigned highFrequencyFor(double value);

    // The section of a frequency of a table; false (section unchanged) for a frequency that is
    // not a key of it.
    static bool lookup(const Table& table, unsigned hz, BiquadSection& section);

    // The rule the tables are built from: K = tan(pi f / 44100), N = 1 / (1 + K / 0.5 + K^2).
    static BiquadSection designLowpass(unsigned hz);
    static BiquadSection designHighpass(unsigned hz);
};
