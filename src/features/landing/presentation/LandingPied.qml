import QtQuick

// Footer line.
Item {
    implicitHeight: ligne.implicitHeight + 40

    Text {
        id: ligne

        width: parent.width - 48
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        text: "VELARO — gérer en toutes simplicité."
        color: "#5B6472"
        font.family: "Nunito"
        font.pixelSize: 13
        wrapMode: Text.WordWrap
    }
}
