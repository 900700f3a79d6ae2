// Routes TagLib's own diagnostic messages into the program's log (category
// "zul.metadata.reader.taglib", debug level). Installed once per process; any thread.
#pragma once

#include <taglib/tdebuglistener.h>

class TagLibDebugListener : public TagLib::DebugListener
{
public:
    void printMessage(const TagLib::String& message) override;

    // Installs the process-wide listener with TagLib's hook (once; later calls do nothing).
    static void install();
};
