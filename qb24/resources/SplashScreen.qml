import QtQuick 2.0

// The splash window shown while the player starts; GUI is the splash screen object.
Rectangle {
    width: 640
    height: 400
    color: "#141414"

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 120
        text: "QB24"
        color: "#e0e0e0"
        font.pixelSize: 64
        font.bold: true
    }

    Rectangle {
        id: track
        anchors.horizontalCenter: parent.horizontalCenter
        y: 260
        width: parent.width - 160
        height: 6
        radius: 3
        color: "#3a3a3a"

        Rectangle {
            objectName: "progressBar"
            width: track.width * Math.max(0, Math.min(1, GUI.progress))
            height: parent.height
            radius: 3
            color: "#e8a33d"
        }
    }

    Text {
        objectName: "statusText"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 280
        text: GUI.statusMsg
        color: "#a0a0a0"
        font.pixelSize: 16
    }

    Text {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        text: GUI.version()
        color: "#606060"
        font.pixelSize: 12
    }
}
