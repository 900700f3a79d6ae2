import QtQuick 2.0

// Tells a tap from a long press.
Item {
    property alias holdDurationMs: holdTimer.interval
    property bool tapOnPress: true
    signal hold()
    signal tap()
    Timer {
        id: holdTimer
        interval: 2000
        repeat: false
        property bool finished: false
        onTriggered: {
            finished = true
            parent.hold()
        }
    }
    function setValue(channel, value, assignmentEnabled, timestamp) {
        if (!assignmentEnabled) {
            holdTimer.stop()
            return
        }
        if (value !== 0) {
            if (tapOnPress)
                tap()
            holdTimer.finished = false
            holdTimer.start()
        } else if (!holdTimer.finished) {
            holdTimer.stop()
            if (!tapOnPress)
                tap()
        }
    }
}
