import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Velaro

// A made-up provisional receipt in the style of the real one. Drawn at 420 wide
// (width / height = 0.78) and scaled down to the space it is given.
Item {
    id: visuel

    property real largeurDisponible: 420
    property real hauteurDisponible: 420 / 0.78
    // The palette of the enclosing public (light) screen.
    readonly property var couleurs: Theme.couleursPour(Material.theme)
    readonly property var statuts: Theme.statutsPour(Material.theme)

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
            color: AppTheme.vitrine.ombre
        }

        Rectangle {
            id: carte

            anchors.fill: parent
            color: visuel.couleurs.surface
            radius: 4
            border.width: 1
            border.color: AppTheme.vitrine.bordureCarte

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
                        color: AppTheme.vitrine.teinte

                        Icone {
                            anchors.centerIn: parent
                            width: 24
                            height: 24
                            nom: "ecole"
                            couleur: visuel.couleurs.primary
                        }
                    }

                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2

                        Texte {
                            role: RoleTexte.TitleMedium
                            text: "Groupe scolaire Les Karités"
                            wrapMode: Text.NoWrap
                        }
                        Texte {
                            role: RoleTexte.BodySmall
                            text: "Ouagadougou · XOF"
                            wrapMode: Text.NoWrap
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
                        color: visuel.couleurs.border
                    }
                    Texte {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        role: RoleTexte.Overline
                        text: "REÇU N° 20260807-143012-000041"
                        color: visuel.couleurs.primary
                    }
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: visuel.couleurs.border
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

                    Texte {
                        role: RoleTexte.BodySmall
                        text: "Montant"
                        wrapMode: Text.NoWrap
                    }
                    Texte {
                        role: RoleTexte.DisplayMedium
                        text: "25\u202F000 F CFA"
                        wrapMode: Text.NoWrap
                    }
                    Texte {
                        role: RoleTexte.BodySmall
                        text: "Vingt-cinq mille francs CFA"
                        font.italic: true
                        wrapMode: Text.NoWrap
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
                color: visuel.statuts.succes
            }
        }
    }
}
