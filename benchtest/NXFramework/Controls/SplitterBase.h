// LSplitterBase: a bar between two panes that the user drags (1 vertical, 0 horizontal); LSplitterH
// and LSplitterV give the orientation. Message thread.
#pragma once

#include "ControlBase/Control.h"

namespace NX {

class LSplitterBase : public LControl
{
public:
    LSplitterBase(const RCPtr<LControl>& parent, const String& name, int orientation)
        : LControl(parent, name), mOrientation(orientation)
    {}
    ~LSplitterBase() override = default;
    int GetOrientation() const { return mOrientation; }

protected:
    int mOrientation;
    RCPtr<LControl> mPane;
};

class LSplitterV : public LSplitterBase
{
public:
    LSplitterV(const RCPtr<LControl>& parent, const String& name) : LSplitterBase(parent, name, 1)
    {}
};

class LSplitterH : public LSplitterBase
{
public:
    LSplitterH(const RCPtr<LControl>& parent, const String& name) : LSplitterBase(parent, name, 0)
    {}
};

} // namespace NX
