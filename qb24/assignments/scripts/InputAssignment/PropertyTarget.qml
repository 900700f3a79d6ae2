import QtQuick 2.0
import zulAssignments 1.0

// The translator of the tree property at `path`.
QtObject {
    property string path: ""
    property QObjProperty prop: Brellix.getProperty(path)
    property bool debug: false

    function get(channel, value) {
        if (!prop && path !== "") {
            console.log("Re-trying to get property", path)
            prop = Brellix.getProperty(path)
        }
        if (debug)
            console.log("Property Target => Channel:", channel, "value:", value, "prop:", prop,
                        "translator:", prop ? prop.translator : null)
        return prop ? prop.translator : null
    }
    function getPropertyPath(channel) {
        return path
    }
}
