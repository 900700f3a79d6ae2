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
inline bool InternWindowManagerAtoms()
{
    static Display* const display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    InternWindowManagerAtoms(display);
    return true;
}

} // namespace nxtest
