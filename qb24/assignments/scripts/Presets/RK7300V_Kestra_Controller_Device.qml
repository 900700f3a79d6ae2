import QtQuick 2.0
import Device 0.1

// The unit's own control surface: its buttons send note on 7F when pressed and note off 00 when
// released on MIDI channel 1; single-colour LEDs light with note on 02 and go dark with 00.
Device {
    property string deviceInfo: "RK7300V Kestra Controller"
    controls: [
        Control { name: "PlayPause"; mainType: "button"; messageType: "note"; index: 1; hasVelocity: true },
        Control { name: "Cue"; mainType: "button"; messageType: "note"; index: 2; hasVelocity: true },
        Control { name: "Censor"; mainType: "button"; messageType: "note"; index: 7; hasVelocity: true },
        Control { name: "LoopIn"; mainType: "button"; messageType: "note"; index: 8; hasVelocity: true },
        Control { name: "LoopOut"; mainType: "button"; messageType: "note"; index: 9; hasVelocity: true },
        Control { name: "Sync"; mainType: "button"; messageType: "note"; index: 20; hasVelocity: true },
        Control { name: "KeyLock"; mainType: "button"; messageType: "note"; index: 22; hasVelocity: true },
        Control { name: "SlipMode"; mainType: "button"; messageType: "note"; index: 23; hasVelocity: true },
        Control { name: "Shift"; mainType: "button"; messageType: "note"; index: 26; hasVelocity: true },
        Control { name: "PitchFader"; mainType: "fader"; messageType: "cc"; index: 8; lsbIndex: 40; hasDoublePrecision: true }
    ]
}
