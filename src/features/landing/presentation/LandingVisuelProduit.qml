import QtQuick
import QtQuick.Controls.Material.impl
import Velaro

// A made-up provisional receipt in the style of the real one. Drawn at 420 wide
// (width / height = 0.78) and scaled down to the space it is given.
Item {
    id: visuel

    property real largeurDisponible: 420
    property real hauteurDisponible: 420 / 0.78

    readonly property real _largeurBase: 420
    readonly property real _hauteurBase: _largeurBase / 0.78
    readonly property real _echelle: Math.max(0.1, Math.min(1, largeurDisponible / _largeurBase,
                                                           hauteurDisponible / _hauteurBase))

    width: Math.round(_largeurBase * _echelle)
    height: Math.round(_hauteurBase * _echelle)

    Item {
        id: base

        width: visuel._largeurBase
        height: visuel._hauteurBase
        scale: visuel._echelle
        transformOrigin: Item.TopLeft

        // Soft shadow below the card.
        RectangularGlow {
            x: 6
            y: 18
            width: parent.width - 12
            height: parent.height - 18
            glowRadius: 28
            spread: 0.05
            cornerRadius: 4 + glowRadius
            color: Qt.rgba(1 / 255, 31 / 255, 86 / 255, 0.10)
        }

        Rectangle {
            id: carte

            anchors.fill: parent
            color: "#FFFFFF"
            radius: 4
            border.width: 1
            border.color: "#D7DEE8"

            // Faint emblem in the middle of the receipt, as on printed forms.
            BrandMark {
                anchors.centerIn: parent
                anchors.verticalCenterOffset: 34
                variante: "blason"
                height: 150
                opacity: 0.06
            }

            Item {
                anchors.fill: parent
                anchors.margins: 28
                anchors.bottomMargin: 28 + 4

                Row {
                    id: entete

                    width: parent.width
                    spacing: 12

                    Rectangle {
                        width: 40
                        height: 40
                        radius: 8
                        color: Qt.rgba(1 / 255, 31 / 255, 86 / 255, 0.12)

                        Icone {
                            anchors.centerIn: parent
                            width: 24
                            height: 24
                            nom: "ecole"
                            couleur: "#011F56"
                        }
                    }

                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2

                        Text {
                            text: "Dazuzaz Aro Rerazova"
                            color: "#1C2530"
                            font.family: "Nunito"
                            font.pixelSize: 16
                            font.weight: Font.Bold
                        }
                        Text {
                            text: "Ouagadougou · XOF"
                            color: "#5B6472"
                            font.family: "Nunito"
                            font.pixelSize: 13
                        }
                    }
                }

                Column {
                    id: bandeau

                    anchors.top: entete.bottom
                    anchors.topMargin: 22
                    width: parent.width
                    spacing: 12

                    Rectangle {
                        width: parent.width
                        height: 1
                        color: "#E2E8F0"
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "REÇU N° 20260807-143012-000041"
                        color: "#011F56"
                        font.family: "Nunito"
                        font.pixelSize: 13
                        font.weight: Font.Bold
                        font.letterSpacing: 1.2
                    }
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: "#E2E8F0"
                    }
                }

                Column {
                    anchors.top: bandeau.bottom
                    anchors.topMargin: 22
                    width: parent.width
                    spacing: 14

                    LandingLigneRecu {
                        width: parent.width
                        libelle: "Élève"
                        valeur: "Bamba Lina"
                    }
                    LandingLigneRecu {
                        width: parent.width
                        libelle: "Classe"
                        valeur: "6ème A"
                    }
                    LandingLigneRecu {
                        width: parent.width
                        libelle: "Percepteur"
                        valeur: "Sorgho (KRV-A1B2-0003)"
                    }
                }

                Column {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    spacing: 4

                    Text {
                        text: "Montant"
                        color: "#5B6472"
                        font.family: "Nunito"
                        font.pixelSize: 13
                    }
                    Text {
                        text: "25 000 F CFA"
                        color: "#1C2530"
                        font.family: "Nunito"
                        font.pixelSize: 34
                        font.weight: 800
                    }
                    Text {
                        text: "Vingt-cinq mille francs CFA"
                        color: "#5B6472"
                        font.family: "Nunito"
                        font.pixelSize: 13
                        font.italic: true
                    }
                }
            }

            // Green bar across the foot of the card, inside its border.
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 1
                height: 4
                color: "#01712E"
            }
        }
    }
}
