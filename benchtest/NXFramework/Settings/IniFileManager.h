// LIniFileManager: the reference-counted settings service the application object creates and
// hands out as IIniFileManager; the settings files themselves are its proxy base's. Message
// thread only.
#pragma once

#include "ObjectBase/RefCountedObject.h"
#include "Settings/IniFileManagerProxy.h"

namespace NX {

class LIniFileManager : public CIniFileManagerProxy, public virtual LRefCountedObject
{
public:
    LIniFileManager();
    ~LIniFileManager() override;
};

} // namespace NX
