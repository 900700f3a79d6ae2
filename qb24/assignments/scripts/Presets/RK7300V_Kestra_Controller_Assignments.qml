import QtQuick 2.0
import zulAssignments 1.0
import InputAssignment 0.1
import OutputAssignment 0.1

// Deck 1 of the unit: each button drives the property its name says; the LEDs follow.
MidiAssignment {
    objectName: "RK7300V Kestra Controller"
    ValueNoteAssignment {
        objectName: "PlayPause"
        channel: 0
        note: 1
        output: ActionOutput {
            target: PropertyTarget { path: "/Didiro/Deck1/Track/PlayPause" }
        }
    }
    ValueOutputAssignment {
        objectName: "PlayPause LED"
        path: "/Didiro/Deck1/Track/PlayPauseLEDState"
        channel: 0
        midiIndex: 1
        maximum: 2
    }
    ValueNoteAssignment {
        objectName: "Cue"
        channel: 0
        note: 2
        output: ActionOutput {
            target: PropertyTarget { path: "/Didiro/Deck1/Track/CueAction" }
        }
    }
    ValueOutputAssignment {
        objectName: "Cue LED"
        path: "/Didiro/Deck1/Track/CueLEDState"
        channel: 0
        midiIndex: 2
        maximum: 2
    }
    ValueNoteAssignment {
        objectName: "Censor"
        channel: 0
        note: 7
        output: ActionOutput {
            target: PropertyTarget { path: "/Didiro/Deck1/Track/Bleep" }
        }
    }
    ValueNoteAssignment {
        objectName: "LoopIn"
        channel: 0
        note: 8
        output: ActionOutput {
            target: PropertyTarget { path: "/Didiro/Deck1/Track/LoopIn" }
        }
    }
    ValueNoteAssignment {
        objectName: "LoopOut"
        channel: 0
        note: 9
        output: ActionOutput {
            target: PropertyTarget { path: "/Didiro/Deck1/Track/LoopOut" }
        }
    }
    ValueNoteAssignment {
        objectName: "Sync"
        channel: 0
        note: 20
        output: ActionOutput {
            target: PropertyTarget { path: "/Didiro/Deck1/Sync" }
        }
    }
    ValueNoteAssignment {
        objectName: "KeyLock"
        channel: 0
        note: 22
        output: ActionOutput {
            target: PropertyTarget { path: "/Didiro/Deck1/Track/KeyLock" }
        }
    }
    ValueOutputAssignment {
        objectName: "KeyLock LED"
        path: "/Didiro/Deck1/Track/KeyLock"
        channel: 0
        midiIndex: 22
        maximum: 2
    }
    ValueNoteAssignment {
        objectName: "SlipMode"
        channel: 0
        note: 23
        output: ActionOutput {
            target: PropertyTarget { path: "/Didiro/Deck1/Track/SlipMode" }
        }
    }
    ValueOutputAssignment {
        objectName: "SlipMode LED"
        path: "/Didiro/Deck1/Track/SlipMode"
        channel: 0
        midiIndex: 23
        maximum: 2
    }
    ValueNoteAssignment {
        objectName: "Shift"
        channel: 0
        note: 26
        output: ActionOutput {
            behaviour: force.hold
            target: PropertyTarget { path: "/Client/Shift" }
        }
    }
    ValueOutputAssignment {
        objectName: "Shift LED"
        path: "/Client/Shift"
        channel: 0
        midiIndex: 26
        maximum: 2
    }
    ValueCCAssignment {
        objectName: "PitchFader"
        channel: 0
        cc: 8
        lsbcc: 40
        doublePrecision: true
        output: ValueOutput {
            useSoftTakeover: false
            target: PropertyTarget { path: "/Didiro/Deck1/Speed" }
        }
    }
}
