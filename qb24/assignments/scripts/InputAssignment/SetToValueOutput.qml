import QtQuick 2.0

// Sets the target to a fixed value.
QtObject {
    property QtObject target
    property bool unnormalized: false
    property real valueToSet: 0.0
    property real minimumValue: 0.0
    function setValue(channel, value, assignmentEnabled, timestamp) {
        if (!assignmentEnabled || value < minimumValue)
            return
        var t = target ? target.get(channel, value) : null
        if (!t || t.editable === false)
            return
        if (unnormalized)
            t.unnormalized = valueToSet
        else
            t.setValue(valueToSet)
    }
}
