// LThreadWorker: what a threader runs: one operation, DoWork, with a parameter held for the run
// (may be null). Runs on the threader's thread.
#pragma once

#include "ObjectBase/RefCountedObject.h"

namespace NX {

class LThreadWorker : public virtual LRefCountedObject
{
public:
    virtual int DoWork(const RCPtr<LRefCountedObject>& parameter) = 0;

protected:
    ~LThreadWorker() override = default;
};

} // namespace NX
