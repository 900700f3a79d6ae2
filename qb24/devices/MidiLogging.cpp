#include "devices/MidiLogging.h"

const QLoggingCategory& lcMidi()
{
    static const QLoggingCategory category("zul.devicemanager.midi", QtWarningMsg);
    return category;
}

const QLoggingCategory& lcMidiIn()
{
    static const QLoggingCategory category("zul.devicemanager.midi.in", QtWarningMsg);
    return category;
}
