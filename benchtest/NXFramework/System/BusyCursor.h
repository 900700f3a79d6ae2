// BusyCursor: while a long operation runs on the message thread, the application's window shows
// the wait cursor and the status bar a text; both are put back when the object goes.
// Message thread.
#pragma once

#include "Utilities/Storage/StringT.h"
#include "ObjectBase/RefCountedObject.h"

#include <cstdint>

namespace NX {

class LRootWindow;

// The cursor handle the application gives for a cursor name.
intptr_t LoadCursor(const String& name);

class BusyCursor
{
public:
    explicit BusyCursor(const String& text);
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    ~BusyCursor();

private:
    intptr_t mSavedCursor = 0;
    RCPtr<LRootWindow> mWindow;
};

} // namespace NX
