import QtQuick 2.0
import zulAssignments 1.0
import InputAssignment 0.1

// The root of a device script: the controls of the hardware, its shift state and layers.
Item {
    id: device
    property bool useGlobalShift: false
    property var shiftTarget: useGlobalShift ? globalShift : localShift
    property PropertyTarget globalShift: PropertyTarget { path: "/Client/Shift" }
    property LocalTarget localShift: LocalTarget { targetObject: device; targetProperty: "shift" }
    property int shift: {
        var t = shiftTarget ? shiftTarget.get(0, 0) : null
        return t ? t.value : 0
    }
    property list<Control> controls
    property string layerPath: devicePath + "/Device/Layers"
    property QObjProperty pLayers: Brellix.getProperty(layerPath)
    property int numberOfLayers: 0
    property QtObject privateData: QtObject {
        property bool quitRequested: false
    }

    function setLayer(layer, value) {
        if (!pLayers || !pLayers.translator)
            return
        var entries = pLayers.translator.entries.slice()
        entries[layer] = value
        pLayers.translator.entries = entries
    }

    onNumberOfLayersChanged: {
        var entries = []
        for (var i = 0; i < numberOfLayers; ++i)
            entries.push("0")
        if (pLayers && pLayers.translator)
            pLayers.translator.entries = entries
    }

    function quitToTestApp() {
        if (privateData.quitRequested)
            return
        privateData.quitRequested = true
        Brellix.quit(5, true)
    }
}
