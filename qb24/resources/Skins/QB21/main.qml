import QtQuick 2.0
import StateMap 1.0

// The QB21 skin for the unit's 1280 x 800 touch screen: two decks and a quit button.
Rectangle {
    id: root
    width: 1280
    height: 800
    color: "#101010"

    readonly property var quitProperty: Brellix.getProperty("/Client/Quit")

    function quit() {
        if (quitProperty && quitProperty.translator)
            quitProperty.translator.state = true
    }

    Rectangle {
        id: header
        width: parent.width
        height: 64
        color: "#181818"

        Text {
            anchors.verticalCenter: parent.verticalCenter
            x: 24
            text: "QB24"
            color: "#e0e0e0"
            font.pixelSize: 28
            font.bold: true
        }

        Rectangle {
            objectName: "quitButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 120
            height: 44
            radius: 6
            color: quitArea.pressed ? "#7a2020" : "#4a1a1a"
            Text {
                anchors.centerIn: parent
                text: "QUIT"
                color: "#f0f0f0"
                font.pixelSize: 20
                font.bold: true
            }
            MouseArea {
                id: quitArea
                objectName: "quitArea"
                anchors.fill: parent
                onClicked: root.quit()
            }
        }
    }

    Row {
        x: 16
        y: header.height + 16
        spacing: 16
        DeckPanel {
            objectName: "deck1"
            deck: 1
            width: (root.width - 48) / 2
            height: root.height - header.height - 32
        }
        DeckPanel {
            objectName: "deck2"
            deck: 2
            width: (root.width - 48) / 2
            height: root.height - header.height - 32
        }
    }
}
