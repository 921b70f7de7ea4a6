import QtQuick

// One label and value line of the sample receipt.
Row {
    id: ligne

    property string libelle
    property string valeur

    Text {
        width: 96
        text: ligne.libelle
        color: "#5B6472"
        font.family: "Nunito"
        font.pixelSize: 14
    }
    Text {
        width: ligne.width - 96
        text: ligne.valeur
        color: "#1C2530"
        font.family: "Nunito"
        font.pixelSize: 14
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }
}
