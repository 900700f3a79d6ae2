import QtQuick 2.0

// Hands each value, through the optional transform, to the output.
NoteAssignment {
    objectName: "Value Note Assignment"
    property QtObject valueTransform: null
    property QtObject output: null
    property bool enabled: true
    property bool resendValueOnEnabledChanged: false
    property var lastValue: []
    property double initialValue: -1.0

    function onNote(channel, velocity, timestamp) {
        lastValue[channel] = velocity
        var v = valueTransform ? valueTransform.transformValue(velocity) : velocity
        output.setValue(channel, v, enabled, timestamp)
    }

    Component.onCompleted: {
        var values = []
        for (var i = 0; i < 16; ++i)
            values.push(initialValue)
        lastValue = values
    }

    onEnabledChanged: {
        if (!resendValueOnEnabledChanged || lastValue.length === 0)
            return
        if (channel === -1) {
            for (var i = 0; i < 16; ++i) {
                if (lastValue[i] >= 0.0)
                    onNote(i, lastValue[i])
            }
        } else if (channel >= 0 && lastValue[channel] >= 0.0) {
            onNote(channel, lastValue[channel])
        }
    }
}
