import QtQuick 2.0
import StateMap 1.0

// One deck: title, artist, tempo, position and play state of "/Didiro/Deck<deck>", and a play
// button that switches the deck's "Play".
Rectangle {
    id: panel

    property int deck: 1
    readonly property string deckPath: "/Didiro/Deck" + deck

    // The property tree's values, one wrapper per property.
    readonly property var songName: Brellix.getProperty(deckPath + "/Track/SongName")
    readonly property var fileName: Brellix.getProperty(deckPath + "/Track/FileName")
    readonly property var artistName: Brellix.getProperty(deckPath + "/Track/ArtistName")
    readonly property var currentBpm: Brellix.getProperty(deckPath + "/CurrentBPM")
    readonly property var elapsedTime: Brellix.getProperty(deckPath + "/Track/ElapsedTime")
    readonly property var songPosition: Brellix.getProperty(deckPath + "/Track/SongPosition")
    readonly property var playState: Brellix.getProperty(deckPath + "/PlayState")
    readonly property var play: Brellix.getProperty(deckPath + "/Play")

    function textOf(wrapper) {
        return wrapper && wrapper.translator ? wrapper.translator.string : ""
    }
    readonly property bool playing: playState && playState.translator ? playState.translator.state : false

    color: "#1e1e1e"
    radius: 6
    border.color: playing ? "#e8a33d" : "#3a3a3a"
    border.width: 2

    Text {
        objectName: "deck" + panel.deck + "Label"
        x: 24; y: 20
        text: "DECK " + panel.deck
        color: "#808080"
        font.pixelSize: 18
        font.bold: true
    }

    Text {
        objectName: "deck" + panel.deck + "Title"
        x: 24; y: 60
        width: panel.width - 48
        elide: Text.ElideRight
        text: {
            var title = panel.textOf(panel.songName)
            if (title === "")
                title = panel.textOf(panel.fileName)
            return title === "" ? "No track loaded" : title
        }
        color: "#f0f0f0"
        font.pixelSize: 34
        font.bold: true
    }

    Text {
        objectName: "deck" + panel.deck + "Artist"
        x: 24; y: 110
        width: panel.width - 48
        elide: Text.ElideRight
        text: panel.textOf(panel.artistName)
        color: "#b0b0b0"
        font.pixelSize: 26
    }

    Text {
        objectName: "deck" + panel.deck + "Bpm"
        x: 24; y: 170
        text: panel.textOf(panel.currentBpm)
        color: "#e8a33d"
        font.pixelSize: 48
        font.bold: true
    }
    Text {
        x: 24; y: 228
        text: "BPM"
        color: "#808080"
        font.pixelSize: 16
    }

    Text {
        objectName: "deck" + panel.deck + "Position"
        anchors.right: parent.right
        anchors.rightMargin: 24
        y: 170
        text: panel.elapsedTime && panel.elapsedTime.translator ? panel.elapsedTime.translator.shortString : ""
        color: "#f0f0f0"
        font.pixelSize: 48
        font.family: "monospace"
    }

    Rectangle {
        id: positionTrack
        x: 24; y: 270
        width: panel.width - 48
        height: 10
        radius: 5
        color: "#3a3a3a"
        Rectangle {
            objectName: "deck" + panel.deck + "PositionBar"
            height: parent.height
            radius: 5
            width: parent.width * Math.max(0, Math.min(1, panel.songPosition && panel.songPosition.translator
                                                          ? panel.songPosition.translator.value : 0))
            color: "#e8a33d"
        }
    }

    Text {
        objectName: "deck" + panel.deck + "PlayState"
        x: 24; y: 300
        text: panel.textOf(panel.playState)
        color: panel.playing ? "#7bd36b" : "#b0b0b0"
        font.pixelSize: 26
    }

    Rectangle {
        objectName: "deck" + panel.deck + "PlayButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 40
        width: 240
        height: 240
        radius: 120
        color: playArea.pressed ? "#3a3a3a" : "#2a2a2a"
        border.color: panel.playing ? "#7bd36b" : "#606060"
        border.width: 4

        // A triangle while paused, two bars while playing.
        Text {
            anchors.centerIn: parent
            text: panel.playing ? "\u275A\u275A" : "\u25B6"
            color: panel.playing ? "#7bd36b" : "#f0f0f0"
            font.pixelSize: 96
        }

        MouseArea {
            id: playArea
            objectName: "deck" + panel.deck + "PlayArea"
            anchors.fill: parent
            onClicked: panel.togglePlay()
        }
    }

    function togglePlay() {
        if (play && play.translator)
            play.translator.state = !play.translator.state
    }
}
