// DirectionTranslator: maps the positions a reader asks for onto track positions for the playing
// direction. Mode 0 maps every position to itself; mode 1 mirrors the track about a pivot, so
// that playing backwards reads the track mirrored about the point where the direction changed.
// Owned by a DirectAccessSource and used on the audio thread only.
#pragma once

class DirectionTranslator
{
public:
    enum Mode : int { Forward = 0, Mirrored = 1 };

    DirectionTranslator();
    virtual ~DirectionTranslator();

    // Position seen by the stretcher for a track position: x, or (pivot - x) + pivot.
    double map(double x) const { return m_map(x, m_pivot); }
    // Track position read for a requested position: x, or pivot - (x - pivot).
    double inverseMap(double x) const { return m_inverseMap(x, m_pivot); }

    // A mode different from the current one is stored: mode 0 installs the identity, mode 1
    // stores the pivot and installs the mirror, any other mode changes nothing else. A call with
    // the current mode keeps the old pivot.
    void setMode(int mode, double pivot);

    int mode() const { return m_mode; }
    double pivot() const { return m_pivot; }

private:
    using Mapping = double (*)(double x, double pivot);

    Mapping m_map;
    Mapping m_inverseMap;
    int m_mode = Forward;
    double m_pivot = 0.0;
};
