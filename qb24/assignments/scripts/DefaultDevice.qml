import QtQuick 2.0
import Device 0.1

Device {
    Component.onCompleted: {
    }
    Component.onDestruction: {
    }

    function disableAllLeds() {
        console.log("Disabling all Leds ...")
        for (var channel = 1; channel <= 4; ++channel) {
            for (var note = 0; note < 128; ++note) {
                Midi.sendNoteOn(channel, note, 0)
            }
        }
    }
}
