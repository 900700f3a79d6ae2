import QtQuick 2.0

// One button or fader choosing among several action targets.
Item {
    property list<QtObject> targets
    property bool buttonInput: false
    property bool interleavedSwitch: false
    property int currentTarget: -1
    ActionOutput {
        id: inner
        target: currentTarget >= 0 && currentTarget < targets.length ? targets[currentTarget] : null
    }
    onTargetsChanged: {
        if (currentTarget >= targets.length)
            currentTarget = targets.length - 1
    }
    function pressTarget(index, value) {
        if (index === -1 || index >= targets.length || !targets[index])
            return
        currentTarget = index
        inner.setValue(0, value, true)
    }
    function setValue(channel, value, assignmentEnabled, timestamp) {
        if (!assignmentEnabled)
            return
        if (targets.length === 1) {
            currentTarget = 0
            inner.setValue(channel, value, true)
            return
        }
        var next
        if (buttonInput) {
            if (value <= 0)
                return
            next = currentTarget + 1 >= targets.length ? 0 : currentTarget + 1
        } else {
            next = Math.floor(value * (targets.length - 1))
        }
        if (next === currentTarget)
            return
        var old = currentTarget
        if (interleavedSwitch) {
            pressTarget(next, 1.0)
            pressTarget(old, 0.0)
        } else {
            pressTarget(old, 0.0)
            pressTarget(next, 1.0)
        }
        currentTarget = next
    }
}
