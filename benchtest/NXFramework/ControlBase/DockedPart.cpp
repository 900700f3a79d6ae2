#include "ControlBase/DockedPart.h"

#include "Include/Assert.h"

namespace NX {

RCPtr<LDockedPart> LDockedPart::Create(const RCPtr<LVisualPartDescriptor>& part,
                                       const DockedPlacement& placement)
{
    if (placement.flags > kAllEdges)
        ReportAssertion("ControlBase/DockedPart", 37);
    return RCPtr<LDockedPart>(new LDockedPart(part, placement));
}

} // namespace NX
