// juce::SystemKeyHandler: what the unit's display layer calls for its system keys (the power
// key): a key event of such a key is not delivered as a key press but to the top-level component
// under the pointer when it is a SystemKeyHandler (pressed, then released). The framebuffer layer
// that delivers them comes with the device I/O subsystem; the host window implements the
// interface. Message thread.
#pragma once

namespace juce {

class SystemKeyHandler
{
public:
    virtual ~SystemKeyHandler() = default;
    virtual int systemPowerKeyPressed() = 0;
    virtual int systemPowerKeyReleased() { return 0; }
};

} // namespace juce
