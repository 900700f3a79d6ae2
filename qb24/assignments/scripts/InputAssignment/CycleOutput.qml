import QtQuick 2.0

// Steps the target through a list of values on each press.
QtObject {
    property QtObject target
    property var valueList: [0.0, 1.0]
    property bool valueListIsUnnormalized: false
    property int currentIdx: 0
    function setValue(channel, value, assignmentEnabled, timestamp) {
        if (!assignmentEnabled)
            return
        var t = target ? target.get(channel, value) : null
        if (!t || t.editable === false)
            return
        var current = valueListIsUnnormalized ? t.unnormalized : t.value
        if (current !== valueList[currentIdx]) {
            var found = valueList.indexOf(current)
            currentIdx = found >= 0 ? found : valueList.length
        }
        if (value > 0.5)
            currentIdx = currentIdx + 1
        if (currentIdx >= valueList.length)
            currentIdx = 0
        console.log(valueListIsUnnormalized, valueList[currentIdx], currentIdx)
        if (valueListIsUnnormalized)
            t.unnormalized = valueList[currentIdx]
        else
            t.value = valueList[currentIdx]
        console.log(t.value)
    }
}
