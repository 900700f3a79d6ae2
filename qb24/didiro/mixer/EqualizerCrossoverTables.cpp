#include "didiro/mixer/EqualizerCrossoverTables.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kQ = 0.5;
constexpr double kDesignRate = 44100.0;

struct Terms
{
    double k2;
    double n;
    double f1;
    double f2;
};

Terms termsFor(unsigned hz)
{
    const double k = std::tan(kPi * double(hz) / kDesignRate);
    const double n = 1.0 / (1.0 + k / kQ + k * k);
    return {k * k, n, -2.0 * (k * k - 1.0) * n, -(1.0 - k / kQ + k * k) * n};
}

EqualizerCrossoverTables::Table build(const std::array<unsigned, 19>& keys, bool lowpass)
{
    EqualizerCrossoverTables::Table table;
    for (unsigned hz : keys)
        table.emplace(hz, lowpass ? EqualizerCrossoverTables::designLowpass(hz)
                                  : EqualizerCrossoverTables::designHighpass(hz));
    return table;
}

int indexFor(double value)
{
    const double v = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    return int(std::lround(v * 18.0));
}

} // namespace

BiquadSection EqualizerCrossoverTables::designLowpass(unsigned hz)
{
    const Terms t = termsFor(hz);
    const double b0 = t.k2 * t.n;
    return {float(b0), float(2.0 * b0), float(b0), float(t.f1), float(t.f2)};
}

BiquadSection EqualizerCrossoverTables::designHighpass(unsigned hz)
{
    const Terms t = termsFor(hz);
    return {float(t.n), float(-2.0 * t.n), float(t.n), float(t.f1), float(t.f2)};
}

const std::array<unsigned, 19>& EqualizerCrossoverTables::lowFrequencies()
{
    static const std::array<unsigned, 19> keys = {100, 110, 130, 140, 160, 180, 200, 220, 250, 280,
                                                  320, 360, 400, 450, 500, 560, 630, 710, 800};
    return keys;
}

const std::array<unsigned, 19>& EqualizerCrossoverTables::highFrequencies()
{
    static const std::array<unsigned, 19> keys = {1000, 1100, 1300, 1400, 1600, 1800, 2000,
                                                  2200, 2500, 2800, 3200, 3600, 4000, 4500,
                                                  5000, 5600, 6300, 7100, 8000};
    return keys;
}

const EqualizerCrossoverTables::Table& EqualizerCrossoverTables::lowCrossoverLowpass()
{
    static const Table table = build(lowFrequencies(), true);
    return table;
}

const EqualizerCrossoverTables::Table& EqualizerCrossoverTables::lowCrossoverHighpass()
{
    static const Table table = build(lowFrequencies(), false);
    return table;
}

const EqualizerCrossoverTables::Table& EqualizerCrossoverTables::highCrossoverLowpass()
{
    static const Table table = build(highFrequencies(), true);
    return table;
}

const EqualizerCrossoverTables::Table& EqualizerCrossoverTables::highCrossoverHighpass()
{
    static const Table table = build(highFrequencies(), false);
    return table;
}

unsigned EqualizerCrossoverTables::lowFrequencyFor(double value)
{
    return lowFrequencies()[size_t(indexFor(value))];
}

unsigned EqualizerCrossoverTables::highFrequencyFor(double value)
{
    return 10u * lowFrequencies()[size_t(indexFor(value))];
}

bool EqualizerCrossoverTables::lookup(const Table& table, unsigned hz, BiquadSection& section)
{
    const auto it = table.find(hz);
    if (it == table.end())
        return false;
    section = it->second;
    return true;
}
