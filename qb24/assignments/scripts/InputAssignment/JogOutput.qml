import QtQuick 2.0

// Endless encoders and wheels: type 0/3 two's complement, 1 sign and magnitude, 2 wrapping
// absolute position.
QtObject {
    property QtObject target
    property int type: 0
    property real jogSensitivity: 1.0
    property real jogAcceleration: 1.0
    property bool invert: false
    property real rangeMin: 0.0
    property real rangeMax: 1.0
    property bool hasFineCC: false
    property bool roundRobin: true
    property QtObject privateData: QtObject {
        readonly property real smallestJogStep: (type === 0 || type === 1) ? 1 / 63
                                                : (hasFineCC ? 1 / 16384 : 1 / 128)
        property var oldJogValue: -1.0
    }
    function calcValueTypeA(value) {
        var v = value * 127.0
        var backward = v >= 64
        if (backward)
            v = 128 - v
        return [backward, jogSensitivity * v / 63]
    }
    function calcValueTypeB(value) {
        var backward = value >= 0.5
        if (backward)
            value = value - 0.5
        var magnitude = jogSensitivity * value * 2.0
        var s = jogSensitivity * privateData.smallestJogStep
        return [backward, s + jogAcceleration * (magnitude - s)]
    }
    function calcValueTypeC(value) {
        var result = [false, 0.0]
        if (privateData.oldJogValue >= 0) {
            var diff = 100 * (value - privateData.oldJogValue)
            if (diff > 50)
                diff -= 100
            if (diff < -50)
                diff += 100
            var magnitude = jogSensitivity * Math.abs(diff)
            var s = jogSensitivity * privateData.smallestJogStep
            result = [diff < 0, s + jogAcceleration * (magnitude - s)]
        }
        privateData.oldJogValue = value
        return result
    }
    function setValue(channel, value, assignmentEnabled, timestamp) {
        if (!assignmentEnabled) {
            privateData.oldJogValue = -1.0
            return
        }
        var t = target ? target.get(channel, value) : null
        var r = [false, 0.0]
        if (type === 0 || type === 3)
            r = calcValueTypeA(value)
        else if (type === 1)
            r = calcValueTypeB(value)
        else if (type === 2)
            r = calcValueTypeC(value)
        else
            console.warn("Incorrect output type.")
        if (!t || t.editable === false)
            return
        if (invert === r[0])
            t.incValue(r[1], rangeMax, rangeMin, roundRobin, false, timestamp)
        else
            t.decValue(r[1], rangeMin, rangeMax, roundRobin, false, timestamp)
    }
}
