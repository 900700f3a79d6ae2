// SpecialTrackFlags: marks of a row of a track list that the user interface draws differently
// (Flags): still being fetched, or shown with its track number. Holds only the enumeration; any
// thread.
#pragma once

#include <QObject>

class SpecialTrackFlags
{
    Q_GADGET

public:
    enum Flags {
        None = 0,
        Fetching = 1,
        ShowTrackNumber = 2,
    };
    Q_ENUM(Flags)
};
