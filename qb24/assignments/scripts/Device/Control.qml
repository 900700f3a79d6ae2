import QtQuick 2.0

// One hardware control of a device, as the control model lists it.
Item {
    property string name: "unset"
    property string mainType: ""
    property string subType: ""
    property string messageType: ""
    property int channel: 0
    property int index: 0
    property int lsbIndex: 0
    property bool hasVelocity: false
    property bool hasAftertouch: false
    property bool hasDoublePrecision: false
    property int encoderType: 0
}
