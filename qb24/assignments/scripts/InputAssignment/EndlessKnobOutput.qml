import QtQuick 2.0

// Relative knobs: values up to the middle increase, above it decrease; fast turns accelerate.
QtObject {
    property QtObject target
    property bool unnormalized: false
    property real smallestIncrement: 0.01
    property real biggestIncrement: 1.0
    property real rangeMin: 0.0
    property real rangeMax: 1.0
    property bool roundRobin: false
    property real changeAmount: smallestIncrement
    property Timer changeResetter: Timer {
        interval: 150
        running: true
        repeat: true
        onTriggered: {
            if (changeAmount > smallestIncrement)
                changeAmount = changeAmount / 2
            else
                changeAmount = smallestIncrement
        }
    }
    function setValue(channel, value, assignmentEnabled, timestamp) {
        if (!assignmentEnabled)
            return
        var t = target ? target.get(channel, value) : null
        if (!t || t.editable === false)
            return
        if (value <= 0.5)
            t.incValue(changeAmount, rangeMax, rangeMin, roundRobin, unnormalized, timestamp)
        else
            t.decValue(changeAmount, rangeMin, rangeMax, roundRobin, unnormalized, timestamp)
        if (changeAmount * 2.0 < biggestIncrement)
            changeAmount = changeAmount * 2.0
    }
}
