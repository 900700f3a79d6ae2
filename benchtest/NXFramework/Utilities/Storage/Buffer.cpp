#include "Utilities/Storage/Buffer.h"

namespace NX {

SystemAllocator* GetSystemAllocator()
{
    return nullptr;
}

} // namespace NX
