// RemoteDeckPickerContext: what the user interface's picker of a deck of another unit is opened
// for (Context). Holds only the enumeration; any thread.
#pragma once

#include <QObject>

class RemoteDeckPickerContext
{
    Q_GADGET

public:
    enum Context {
        InstantDouble = 1,
        KeySync = 2,
    };
    Q_ENUM(Context)
};
