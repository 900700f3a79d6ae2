import QtQuick 2.0

// Hands each value, through the optional transform, to the output.
CCAssignment {
    objectName: "Value CC Assignment"
    property QtObject valueTransform: null
    property QtObject output: null
    property bool enabled: true
    property bool resendValueOnEnabledChanged: false
    property var lastValue: []


    function onCC(channel, value, timestamp) {
        lastValue[channel] = value
        var v = valueTransform ? valueTransform.transformValue(value) : value
        output.setValue(channel, v, enabled, timestamp)
    }

    Component.onCompleted: {
        var values = []
        for (var i = 0; i < 16; ++i)
            values.push(-1.0)
        lastValue = values
    }

    onEnabledChanged: {
        if (!resendValueOnEnabledChanged || lastValue.length === 0)
            return
        if (channel === -1) {
            for (var i = 0; i < 16; ++i) {
                if (lastValue[i] >= 0.0)
                    onCC(i, lastValue[i])
            }
        } else if (channel >= 0 && lastValue[channel] >= 0.0) {
            onCC(channel, lastValue[channel])
        }
    }
}
