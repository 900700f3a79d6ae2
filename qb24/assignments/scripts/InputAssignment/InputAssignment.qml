import QtQuick 2.0

// Base of the input assignments that the assignment root dispatches messages to.
Item {
    objectName: "InputAssignmentBase"
    readonly property QtObject midiMessageType: QtObject {
        readonly property int note: 1
        readonly property int ccSingle: 2
        readonly property int ccDouble: 6
    }
    property bool normalizeValue: true
    property int channel: -2
    property int type: -1
    property bool isSimpleAssignment: false
}
