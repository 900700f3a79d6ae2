// LStencil: a mask that limits drawing beyond the clip rectangle. Interface only here; the
// renderers of the skins subsystem give it content. Message thread.
#pragma once

#include "ObjectBase/RefCountedObject.h"

namespace NX {

class LStencil : public virtual LRefCountedObject
{
public:
    ~LStencil() override = default;
};

} // namespace NX
