#include "didiro/deck/LoopButtonAvailability.h"

#include <cmath>

double LoopButtonAvailability::eighthSecond(double sampleRate)
{
    return std::trunc(sampleRate) / 8.0;
}

double LoopButtonAvailability::threeEighthsSecond(double sampleRate)
{
    return std::trunc(sampleRate) * 0.375;
}

bool LoopButtonAvailability::isNearTrackEdge(double position, bool playsBackwards,
                                             double sampleRate, double lengthInFrames)
{
    const double edge = threeEighthsSecond(sampleRate);
    if (playsBackwards)
        return position < edge;
    return position > lengthInFrames - edge;
}

void LoopButtonAvailability::updateLoopOutAvailability(LoopButtonState& s, double x,
                                                       double sampleRate)
{
    const double t = eighthSecond(sampleRate);
    auto disarm = [&s]() {
        s.loopInPending = false;
        s.loopOutEditable = false;
    };

    // 1. Leaving the loop-in behind against the play direction disarms a pending loop-in.
    if (s.loopInPending) {
        if (!s.playsBackwards && x < s.in && s.in - x > t) {
            disarm();
            return;
        }
        if (s.playsBackwards && x > s.out && x - s.out > t) {
            disarm();
            return;
        }
    }

    bool b = false;
    bool decided = false;
    if (s.inSet && s.outSet) {
        // 2. A complete loop offers "LoopOut" while the position lies inside it.
        const double low = std::fmin(s.in, s.out);
        const double high = std::fmax(s.in, s.out);
        if (x >= low && x <= high) {
            s.loopOutEditable = true;
            return;
        }
    } else {
        // 3. Only the loop-in is set (in the play direction) and the position has passed it.
        const bool onlyIn = !s.playsBackwards && s.inSet && !s.outSet && x > s.in;
        const bool onlyOut = s.playsBackwards && s.outSet && !s.inSet && x < s.out;
        if (onlyIn || onlyOut) {
            if (!s.loopInPending) {
                s.loopInPending = true;
                s.loopOutEditable = true;
                return;
            }
            b = true;
            decided = true;
        }
    }
    // 4. Otherwise a pending loop-in, or the out-reveal position when playing forwards.
    if (!decided) {
        b = s.loopInPending;
        if (!b && !s.playsBackwards && s.outRevealEnabled)
            b = x > s.outRevealPosition;
    }
    // 5.
    if (s.loopOutEditable != b)
        s.loopOutEditable = b;
}
