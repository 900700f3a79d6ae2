// Mappings between the normalised value (0..1) a continuous property keeps and the value the user
// sees, for each curve code, plus grid rounding and the display text of a value. Pure functions of
// the mapping fields of a normalized-float payload; any thread.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

class NormalizedFloatCurve
{
public:
    enum Code {
        Linear = 0,              // minimum .. maximum (also any unknown code)
        BipolarLinear = 1,       // 0 in the middle, minimum below, maximum above
        Decibel = 2,             // displayed dB, normalised amplitude
        Ratio = 3,               // linear, shown as "a:b"
        BipolarSquare = 4,       // signed square around the middle, shown as a time
        Square = 5,              // minimum + (maximum - minimum) x^2
        Logarithmic = 6,         // minimum * (maximum / minimum)^x
        FixedLogarithmic = 7,    // 0 .. about 4.0, shown in dB
        DecibelBelowMaximum = 8, // maximum + 20 log10(x)
        LevelMeter = 9           // fader scale with its knee at -14 dB, shown in dB
    };

    // Normalised value of the displayed value u, clamped to 0..1 (NaN gives 0). No grid.
    static float normalize(int curve, float minimum, float maximum, float u);
    // Displayed value of the normalised value x. No grid.
    static float display(int curve, float minimum, float maximum, float x);
    // u rounded to the nearest multiple of grid; u itself when grid is 0 or less.
    static float roundToGrid(float u, float grid);
    // Clamps to 0..1; NaN gives 0.
    static float clampUnit(float x);

    // Display text of a value: x the normalised value, u its displayed value (grid applied),
    // format the payload's printf format. Decimal points follow the default locale.
    static QString valueText(int curve, float minimum, float maximum, const QByteArray& format,
                             float x, float u);
};
