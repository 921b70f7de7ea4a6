pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// A chart in a card: the bars, the table of the same figures beside them (below them when the card
// is narrow) and "Exporter en CSV" of that table. While the first figures load, a busy line; on a
// failure, its message.
AppCard {
    id: carte

    // A ModeleGraphique.
    required property var modele
    property bool horizontal: false
    property bool chargement: false
    property string erreur
    // The chart's height; horizontal charts grow with their categories.
    readonly property int hauteurGraphique: horizontal ? Math.max(220, 36 * modele.categories.length + 80) : 300
    // The table beside the chart only where both fit: twelve month labels need some 500 pixels.
    readonly property bool large: width >= 900

    signal exporter()

    titre: modele.titre
    action: BoutonContour {
        objectName: "boutonCsvGraphique"
        symbole: "download"
        text: "Exporter en CSV"
        enabled: !carte.modele.vide
        Accessible.name: "Exporter en CSV : " + carte.modele.titre
        onClicked: carte.exporter()
    }

    Texte {
        objectName: "etatGraphique"
        visible: text !== ""
        role: RoleTexte.BodyMedium
        color: carte.erreur !== "" ? carte.couleurs.error : carte.couleurs.muted
        text: carte.erreur !== "" ? carte.erreur
                                 : carte.chargement && carte.modele.vide ? "Chargement…"
                                 : carte.modele.vide ? "Aucune donnée pour l’instant." : ""
    }

    GridLayout {
        objectName: "grilleGraphique"
        visible: !carte.modele.vide
        columns: carte.large ? 2 : 1
        columnSpacing: 16
        rowSpacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 240
            Layout.alignment: Qt.AlignTop
            spacing: 4

            // The value axis's unit, in the theme's type rather than the chart's.
            Texte {
                objectName: "uniteGraphique"
                Layout.fillWidth: true
                role: RoleTexte.LabelSmall
                color: carte.couleurs.muted
                text: carte.modele.titreAxe
            }
            GraphiqueBarres {
                objectName: "graphique"
                Layout.fillWidth: true
                Layout.preferredHeight: carte.hauteurGraphique
                modele: carte.modele
                horizontal: carte.horizontal
                couleurs: carte.couleurs
            }
        }

        // The same figures, written out.
        GridLayout {
            objectName: "tableauGraphique"
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: !carte.large
            Layout.preferredWidth: carte.large ? Math.min(380, implicitWidth) : -1
            columns: carte.modele.entetes.length
            columnSpacing: 12
            rowSpacing: 4
            Accessible.role: Accessible.Table
            Accessible.name: "Tableau : " + carte.modele.titre

            Repeater {
                model: carte.modele.entetes

                Texte {
                    required property string modelData
                    required property int index

                    Layout.fillWidth: index === 0
                    horizontalAlignment: index === 0 ? Text.AlignLeft : Text.AlignRight
                    role: RoleTexte.LabelMedium
                    color: carte.couleurs.muted
                    text: modelData
                }
            }
            Repeater {
                model: carte.modele.lignes

                Repeater {
                    required property var modelData

                    model: modelData

                    Texte {
                        required property string modelData
                        required property int index

                        Layout.fillWidth: index === 0
                        horizontalAlignment: index === 0 ? Text.AlignLeft : Text.AlignRight
                        role: RoleTexte.BodySmall
                        wrapMode: Text.NoWrap
                        elide: index === 0 ? Text.ElideRight : Text.ElideNone
                        text: modelData
                    }
                }
            }
        }
    }
}
