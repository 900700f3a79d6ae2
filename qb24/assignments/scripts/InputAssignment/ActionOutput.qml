import QtQuick 2.0

// Buttons on action, hold, two-state and integer properties.
QtObject {
    property QtObject target
    property int behaviour: force.auto
    property bool alwaysTrigger: false
    property bool debug: false
    readonly property QtObject force: QtObject {
        readonly property int auto: 0
        readonly property int action: 1
        readonly property int hold: 2
        readonly property int twoState: 3
    }
    property QtObject privatePart: QtObject {
        property var enabledTargets
        property string heldPropertyPath: ""
    }
    Component.onCompleted: privatePart.enabledTargets = ({})

    function resetStoredPropertyValue() {
        if (privatePart.heldPropertyPath === "")
            return
        var prop = Brellix.getProperty(privatePart.heldPropertyPath)
        if (prop && prop.translator)
            prop.translator.value = 0.0
    }
    function storePropertyPath(channel) {
        if (!target || typeof target.getPropertyPath !== "function")
            return
        var prop = Brellix.getProperty(target.getPropertyPath(channel))
        if (prop && prop.translator)
            privatePart.heldPropertyPath = prop.path
    }
    function hold(t, channel, value, assignmentEnabled) {
        if (debug)
            console.log(t, channel, value, assignmentEnabled)
        var key = String(t)
        if (!assignmentEnabled && !(key in privatePart.enabledTargets)) {
            if (debug)
                console.log("aborting")
            return
        }
        if (value < 0.01) {
            delete privatePart.enabledTargets[key]
        } else {
            privatePart.enabledTargets[key] = 1.0
            storePropertyPath(channel)
        }
        t.value = value
    }
    function setValue(channel, value, assignmentEnabled, timestamp) {
        var t = target ? target.get(channel, value) : null
        if (!t || t.editable === false)
            return
        if (debug)
            console.log("Triggering action => Type:", t.valueType, "Behaviour:", behaviour,
                        "alwaysTrigger:", alwaysTrigger, "incomingValue:", value)
        if (value < 0.01)
            resetStoredPropertyValue()
        var type = t.valueType
        if (behaviour === force.hold
                || (behaviour === force.auto && (type === "HoldAction" || type === "IntegerValue"))) {
            hold(t, channel, value, assignmentEnabled)
            return
        }
        if (!assignmentEnabled)
            return
        var trigger = value > 0 || alwaysTrigger
        if (behaviour === force.twoState || (behaviour === force.auto && type === "TwoStateValue")) {
            if (!trigger)
                return
            if (t.state !== undefined)
                t.state = !t.state
            else
                t.value = t.value > 0.0 ? 0.0 : 1.0
        } else if (behaviour === force.action || (behaviour === force.auto && type === "Action")) {
            if (!trigger)
                return
            if (t.state !== undefined)
                t.state = true
            else
                t.value = 1.0
        }
    }
}
