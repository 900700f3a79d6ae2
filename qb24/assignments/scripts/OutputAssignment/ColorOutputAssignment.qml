import QtQuick 2.0
import zulAssignments 1.0

// Sends a colour derived from action, state, pressed, editable and flash properties.
OutputAssignment {
    id: output
    property int channel
    property int idx
    property bool enabled: true
    property bool usePressed: false
    property bool listenToEditable: false
    property bool listenToFlash: false
    property color pressedColor: "white"
    property color offColor: "black"
    property color onColor: "white"
    property color flashToColor: "white"
    property QObjProperty pColor: null
    property QObjProperty pAction: null
    property QObjProperty pState: null
    property QObjProperty pFlashState: null
    property QObjProperty pPressed: pAction
    property QObjProperty pEditable: pAction
    property bool debug: false

    property QtObject colorState: QtObject {
        property bool activeState: pState && pState.translator ? pState.translator.state : true
        property bool isPressed: usePressed && pPressed && pPressed.translator ? pPressed.translator.state : false
        property bool isEditable: listenToEditable && pEditable && pEditable.translator ? pEditable.translator.editable : true
        property bool flashActive: listenToFlash && pFlashState && pFlashState.translator ? pFlashState.translator.value > 0.5 : false
        property color inColor: pColor && pColor.translator ? pColor.translator.color : onColor
        property color outputColor: !output.enabled ? "transparent"
                                   : flashActive ? flashToColor
                                   : isPressed ? pressedColor
                                   : (isEditable && activeState) ? inColor : offColor
        onOutputColorChanged: {
            if (!output.enabled)
                return
            if (debug)
                console.log("ColorOutput", output.objectName, "::", "activeState:", activeState,
                            ",isPressed:", isPressed, ",isEditable:", isEditable,
                            ",flashActive:", flashActive, ",inColor:", inColor,
                            ",outputColor:", outputColor)
            device.sendColor(channel, idx, outputColor)
        }
    }
}
