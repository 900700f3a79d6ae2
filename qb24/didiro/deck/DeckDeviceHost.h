// DeckDeviceHost: what a track deck asks of the object that holds the device hot plugger: the
// name of the drive mounted at a file-system root, used to build the network path of a loaded
// track. Implemented by the device host; called on the idle thread.
#pragma once

#include "statemap/base/refcounted.h"

#include <QString>

class DeckDeviceHost : public virtual zul::Irefcounted
{
public:
    ~DeckDeviceHost() override = default;

    // The name of the drive whose mount root is `rootPath`; empty when no known drive is mounted
    // there.
    virtual QString driveNameForRoot(const QString& rootPath) const = 0;
};
