// Logging categories of the MIDI ports. Each category is created on first use and shows warnings
// and worse unless the logging rules say otherwise. Usable from any thread.
#pragma once

#include <QLoggingCategory>

// "zul.devicemanager.midi": MIDI event parsers and what the input and output ports share.
const QLoggingCategory& lcMidi();
// "zul.devicemanager.midi.in": MIDI input ports and their input threads.
const QLoggingCategory& lcMidiIn();
