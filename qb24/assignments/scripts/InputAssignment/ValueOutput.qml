import QtQuick 2.0

// Absolute faders and knobs, with soft takeover and an optional deferred update.
QtObject {
    id: output
    property bool centerValue: false
    property bool useSoftTakeover: true
    property QtObject target
    property alias deferredUpdateInterval: updateTimer.interval
    property bool debug: false
    property bool sendSoftWhenDisabled: false
    property QtObject privateData: QtObject {
        property int targetSoftId: 0
        property var previousTarget
        readonly property int takeoverType: _deviceSoftId_ * 1000 + targetSoftId + 2
    }
    property Timer updateTimer: Timer {
        id: updateTimer
        interval: 0
        repeat: false
        property int channel: 0
        property real value: 0
        property real oldValue: 0
        property bool assignmentEnabled: false
        onTriggered: {
            if (value === oldValue)
                return
            output.sendValueChange(channel, value, assignmentEnabled)
            oldValue = value
        }
    }

    function deviceInitializing() {
        return typeof device !== "undefined" && device && device.isInitializing === true
    }
    function takeOverTypesMatch() {
        if (!useSoftTakeover)
            return true
        var last = -1
        if (target && target.prop && target.prop.translator)
            last = target.prop.translator.lastTakeOverType()
        return last === privateData.takeoverType
    }
    function setValue(channel, value, assignmentEnabled, timestamp) {
        if (!assignmentEnabled && !sendSoftWhenDisabled)
            return
        if (updateTimer.interval !== 0 && takeOverTypesMatch() && !deviceInitializing()) {
            updateTimer.channel = channel
            updateTimer.value = value
            updateTimer.assignmentEnabled = assignmentEnabled
            updateTimer.start()
        } else {
            sendValueChange(channel, value, assignmentEnabled)
        }
    }
    function sendValueChange(channel, value, assignmentEnabled) {
        if (centerValue && value * 127.0 === 63)
            value = 0.5
        var t = target ? target.get(channel, value) : null
        if (debug)
            console.log("Target:", t, t ? t.setValue : null)
        if (!t)
            return
        var editable = t.editable !== false
        if (editable && typeof t.setValue === "function") {
            if (t !== privateData.previousTarget) {
                privateData.previousTarget = t
                privateData.targetSoftId = privateData.targetSoftId >= 100 ? 0 : privateData.targetSoftId + 1
            }
            if (!assignmentEnabled)
                t.setSoftValue(value)
            else if (useSoftTakeover && !deviceInitializing())
                t.setValue(value, privateData.takeoverType, 0)
            else
                t.setValue(value, 1, 0)
        } else if (editable) {
            if (t.normalizeValue)
                t.value = value
            else
                t.unnormalized = value
        } else if (typeof t.setSoftValue === "function") {
            t.setSoftValue(value)
        }
    }
}
