// TrackLoadSource: how the track on a deck was loaded (SourceType), the values of a deck's
// "Track/TrackLoadSource" (0 while nothing was loaded). Holds only the enumeration; any thread.
#pragma once

#include <QObject>

class TrackLoadSource
{
    Q_GADGET

public:
    enum SourceType {
        DeckControl = 1,
        AutoPlay = 2,
        InstantDouble = 3,
        Manual = 4,
    };
    Q_ENUM(SourceType)
};
