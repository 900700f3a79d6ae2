import QtQuick 2.0

InputAssignment {
    objectName: "NoteAssignment"
    type: midiMessageType.note
    property int note: -2
    function onNote(channel, value) {
    }
}
