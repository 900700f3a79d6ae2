import QtQuick 2.0
import zulAssignments 1.0

// The translator of a property whose path a script expression computes from channel and value.
QtObject {
    property string pathCode: ""
    property bool debug: false

    function evaluatePath(channel, value) {
        return eval(pathCode)
    }
    function get(channel, value) {
        var path = evaluatePath(channel, value)
        var prop = Brellix.getProperty(path)
        if (debug)
            console.log("DynamicPropertyTarget => pathCode:", pathCode, ", evaluated to:", path,
                        ", resulting property:", prop, ", has Translator:",
                        prop ? prop.translator : null)
        if (!prop)
            return null
        if (!prop.translator)
            console.log("Requested property has no translator:", path, ", the path code was:",
                        pathCode)
        return prop.translator
    }
    function getPropertyPath(channel) {
        return evaluatePath(channel, 0)
    }
}
