// The create function of a control class (CreateControlOfClass<T>): the control is constructed
// with its parent and the descriptor's control name, then ApplyDescriptor, CreateChildControls,
// Initialize and OnCreated run (a failed step is logged and creation goes on), and the control is
// marked created. Also the table of the framework's own control classes. Message thread.
#pragma once

#include "ControlBase/Control.h"
#include "ControlBase/ControlFactory.h"

namespace NX {

// A failed creation step: a failed check of the control header's line for the step.
void ReportCreateStep(int line);

template <class T>
RCPtr<LControl> CreateControlOfClass(const RCPtr<LControl>& parent,
                                     const RCPtr<LControlDescriptor>& descriptor)
{
    RCPtr<T> control(new T(parent, descriptor ? descriptor->controlName : String()));
    if (control->ApplyDescriptor(descriptor) < 0)
        ReportCreateStep(77);
    if (control->CreateChildControls(descriptor) < 0)
        ReportCreateStep(78);
    if (control->Initialize() < 0)
        ReportCreateStep(79);
    if (control->OnCreated() < 0)
        ReportCreateStep(80);
    control->SetCreated();
    return RCPtr<LControl>(control);
}

// One row of the framework's registration table.
struct FrameworkControlClass
{
    const char* name;
    ControlCreateFunction create;
    int line;
};

// The 39 framework control classes in registration order.
const FrameworkControlClass* GetFrameworkControlClasses(int& count);

} // namespace NX
