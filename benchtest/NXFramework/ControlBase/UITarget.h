// UITarget: the input side of a control as the root window calls it: mouse enter and leave,
// moves, presses and releases, capture, keys, the two wheel directions, relayout, input
// validation and loss of focus. Results: 0 done, 1 not applicable, 0x80000003 bad parameter.
// Message thread.
#pragma once

#include "ControlBase/KeyParam.h"
#include "ControlBase/MouseButtonParam.h"
#include "ControlBase/MouseWheelParam.h"

namespace NX {

class UITarget
{
public:
    virtual NXRESULT MouseEnter() = 0;
    virtual NXRESULT MouseMove(const RCPtr<LPointParam>& point) = 0;
    virtual NXRESULT MouseDown(const RCPtr<LMouseButtonParam>& button) = 0;
    virtual NXRESULT MouseUp(const RCPtr<LMouseButtonParam>& button) = 0;
    virtual NXRESULT MouseLeave() = 0;
    virtual NXRESULT StartMouseCapture(int button, const PointI& point) = 0;
    virtual NXRESULT ReleaseMouseCapture() = 0;
    virtual NXRESULT KeyPressed(const RCPtr<LKeyParam>& key) = 0;
    virtual NXRESULT MouseWheel(const RCPtr<LMouseWheelParam>& wheel) = 0;
    virtual NXRESULT MouseWheelHorizontal(const RCPtr<LMouseWheelParam>& wheel) = 0;
    virtual NXRESULT Relayout() = 0;
    virtual NXRESULT ValidateInput() = 0;
    virtual NXRESULT KillFocus() = 0;

protected:
    virtual ~UITarget() = default;
};

} // namespace NX
