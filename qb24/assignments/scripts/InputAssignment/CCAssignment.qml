import QtQuick 2.0

InputAssignment {
    objectName: "CC Assignment"
    type: doublePrecision ? midiMessageType.ccDouble : midiMessageType.ccSingle
    property bool doublePrecision: false
    property int cc: -2
    property int lsbcc: 0
    function onCC(channel, value, timestamp) {
    }
}
