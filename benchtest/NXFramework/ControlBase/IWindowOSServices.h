// IWindowOSServices: what the root window and the application use of the host window without
// knowing the windowing system (title, rectangles and coordinate conversion, showing, focus,
// close and modal run, cursor and mouse state). Points and rectangles are signed 32-bit, client
// coordinates relative to the window's client area. Message thread (SetWindowRect: any thread).
#pragma once

#include "Utilities/Graphics/RectT.h"
#include "Utilities/Storage/StringT.h"

namespace NX {

class IWindowOSServices
{
public:
    virtual NXRESULT SetTitle(const String& title) = 0;
    virtual void ResizeToClientArea() = 0;
    virtual NXRESULT SetWindowRect(const RectI& rect) = 0;
    virtual NXRESULT GetClientRect(RectI& rect) = 0;
    virtual PointI ScreenToClient(const PointI& point) = 0;
    virtual PointI ClientToScreen(const PointI& point) = 0;
    virtual NXRESULT MoveWindow(const RectI& rect) = 0;
    virtual NXRESULT Show(int command) = 0;
    virtual NXRESULT Invalidate() = 0;
    virtual NXRESULT Activate() = 0;
    virtual NXRESULT ToFront(bool takeFocus) = 0;
    virtual NXRESULT Close(int result) = 0;
    virtual int RunModal() = 0;
    virtual bool IsModal() = 0;
    virtual bool IsActive() = 0;
    virtual bool HasFocus() = 0;
    virtual NXRESULT SetFocus() = 0;
    virtual intptr_t SetCursor(intptr_t cursor) = 0;
    virtual PointI GetMousePosition() = 0;
    virtual uint32_t GetMouseButtonState() = 0;
    virtual void* GetNativeHandle() = 0;
    // Repaints a rectangle of the client area (the whole window when not overridden).
    virtual NXRESULT InvalidateRect(const RectI&) { return Invalidate(); }

protected:
    virtual ~IWindowOSServices() = default;
};

} // namespace NX
