import QtQuick 2.0

// Increases or decreases the target on each press (repeating while held, when asked to).
Item {
    id: output
    property QtObject target
    property real changeAmount: 0.1
    property bool increaseValue: true
    property bool roundRobin: false
    property real minimum: 0.0
    property real maximum: 1.0
    property bool autoRepeat: false
    property int autoRepeatWaitTimeInMS: 200
    Timer {
        id: autoRepeatTimer
        interval: output.autoRepeatWaitTimeInMS
        repeat: true
        property int channel: 0
        property real value: 0
        onTriggered: output.changeValue(channel, value)
    }
    function changeValue(channel, value) {
        var t = target ? target.get(channel, value) : null
        if (!t || t.editable === false)
            return
        if (increaseValue)
            t.incValue(changeAmount, maximum, minimum, roundRobin, false)
        else
            t.decValue(changeAmount, minimum, maximum, roundRobin, false)
    }
    function setValue(channel, value, assignmentEnabled, timestamp) {
        if (!assignmentEnabled)
            return
        if (value > 0) {
            changeValue(channel, value)
            if (autoRepeat && !autoRepeatTimer.running) {
                autoRepeatTimer.channel = channel
                autoRepeatTimer.value = value
                autoRepeatTimer.start()
            }
        } else if (autoRepeat) {
            autoRepeatTimer.stop()
        }
    }
}
