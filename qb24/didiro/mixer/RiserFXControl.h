// RiserFXControl: the node "RiserFX<n>" of one riser unit under the main channel's node "Main":
// on/off, rise or fall, three pads (toggles, holds and their play states), the preset list of the
// riser preset folder and the riser module's parameters. Pads become MIDI notes 48 to 50 for the
// module's input, presets and commands the module's data requests; the module is reached through
// the parameter wrapper's proxy and may go away at any time. Built on the idle thread; reactions
// run on the thread that set the property.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/bridges/K7ParamWrapper.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

class yqDSP;

class RiserFXControl : public RefcountedStateNode, public K7ParamWrapper
{
public:
    // Data requests and the command of the riser module.
    static constexpr int PresetRequest = 56;
    static constexpr int StartRequest = 64;
    static const int StopAllCommand;
    static const char* const DelayTimes[20];

    // module: the patch's main module ("DJRiser"), null while no instrument hosts it.
    RiserFXControl(StateNode* mainNode, StateMap* stateMap, int unitIndex, yqDSP* module);
    ~RiserFXControl() override;

    // Where the pads' three-byte MIDI messages go (the module's MIDI input, set by the host).
    using NoteOutput = std::function<void(const uint8_t* message, int size)>;
    void setNoteOutput(NoteOutput output) { m_noteOutput = std::move(output); }

    int unitIndex() const { return m_unitIndex; }
    // The preset names of a folder: its files ending in ".tfx" without that ending, by name
    // ignoring case; empty for a missing or unreadable folder.
    static QStringList presetNames(const QString& folder);

    void stateChanged(Property* property) override;

private:
    void startPad(int pad);
    void stopPad(int pad);
    void setFlag(Property* property, bool on);
    bool flag(Property* property) const;
    void refreshPresets();
    QString presetFolder() const;

    zul::refptr<Property> m_active, m_direction, m_toggle[3], m_hold[3], m_padState[3], m_presets,
        m_presetPath;
    NoteOutput m_noteOutput;
    uint8_t m_noteOn[3] = {0x90, 0, 0};
    uint8_t m_noteOff[3] = {0x80, 0, 0};
    int m_unitIndex;
    bool m_constructed = false;
};
