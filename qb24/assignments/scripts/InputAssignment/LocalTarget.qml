import QtQuick 2.0

// A stand-in for a translator that writes its value to a property of a local object.
Item {
    property alias targetObject: binding.target
    property alias targetProperty: binding.property
    property QtObject binder: QtObject {
        property real value: 0
        property bool state: false
        onStateChanged: value = state ? 1.0 : 0.0
        function setValue(v, takeOverType, changeType) {
            value = v
        }
        function incValue(diff, max, min, roundRobin, unnormalized) {
            var n = value + diff
            if (roundRobin && n < min)
                n = max
            if (roundRobin && n > max)
                n = min
            value = Math.min(Math.max(n, min), max)
        }
        function decValue(diff, min, max, roundRobin, unnormalized) {
            var n = value - diff
            if (roundRobin && n < min)
                n = max
            if (roundRobin && n > max)
                n = min
            value = Math.min(Math.max(n, min), max)
        }
    }
    Binding {
        id: binding
        when: true
        value: binder.value
    }
    function get(channel, value) {
        return binder
    }
}
