// The atoms a window manager would have made: JUCE looks some of them up without creating them,
// and a bare X server (Xvfb) has none, so the tests that show JUCE windows intern them first.
#pragma once

#include <X11/Xlib.h>

namespace nxtest {

inline void InternWindowManagerAtoms(Display* display)
{
    for (const char* name :
         {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "WM_CHANGE_STATE"})
        XInternAtom(display, name, False);
    XSync(display, False);
}

// The same on a connection of its own, kept open to the end of the process (an X server that
// loses its last client resets and forgets its atoms); false when no display can be opened.
// It also installs the X error handler a JUCE program installs, which ignores errors: a test is
// no JUCE program, and without it Xlib ends the process on the first one, e.g. when JUCE asks
// about the window that has the focus and that window, another test's on the shared test
// server, is gone by then.
inline bool InternWindowManagerAtoms()
{
    static const bool handlerInstalled = [] {
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        return true;
    }();
    (void)handlerInstalled;
    static Display* const display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    InternWindowManagerAtoms(display);
    return true;
}

} // namespace nxtest
