import QtQuick 2.0
import zulAssignments 1.0

// Sends the value of the property at `path`, scaled to minimum..maximum, as a note or controller.
OutputAssignment {
    property string path
    property int channel: 0
    property int midiIndex: 0
    property int messageType: 0
    property bool invert: false
    property int minimum: 0
    property int maximum: 127
    readonly property QtObject type: QtObject {
        readonly property int note: 0
        readonly property int cc: 1
    }
    properties: ({prop: path, invert: "", minimum: "", maximum: "", enabled: ""})

    function send() {
        if (!enabled || !propertyData || !propertyData.prop)
            return
        var v = propertyData.prop.value
        if (invert)
            v = 1.0 - v
        var midiValue = (maximum - minimum) * v + minimum
        var dev = typeof device !== "undefined" ? device : null
        if (messageType === 1) {
            if (dev && typeof dev.sendControlChange === "function")
                dev.sendControlChange(channel, midiIndex, midiValue)
            else
                Midi.sendControlChange(channel, midiIndex, midiValue)
        } else {
            if (dev && typeof dev.sendNoteOn === "function")
                dev.sendNoteOn(channel, midiIndex, midiValue)
            else
                Midi.sendNoteOn(channel, midiIndex, midiValue)
        }
    }
}
