// IUndoable: an object whose last change can be undone.
#pragma once

#include "ObjectBase/IStringable.h"

namespace NX {

class IUndoable : public IStringable
{
public:
    virtual void Undo() = 0;

protected:
    ~IUndoable() override = default;
};

} // namespace NX
