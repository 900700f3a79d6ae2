import QtQuick 2.0

// Adds a step to the target's value on each press (repeating while held, when asked to).
Item {
    id: output
    property QtObject target
    property real changeAmount: 0.1
    property real minimumValue: 0.0
    property real maximumValue: 1.0
    property bool roundRobin: false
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
        if (!t)
            return
        var n = t.value + changeAmount
        if (roundRobin && n > maximumValue)
            n = minimumValue
        else if (roundRobin && n < minimumValue)
            n = maximumValue
        if (n >= minimumValue && n <= maximumValue)
            t.value = n
    }
    function setValue(channel, value) {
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
