pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Velaro

// The count by denomination: one row per note and coin (label, number of pieces, subtotal). Tab
// goes from one count to the next; digits only.
ColumnLayout {
    id: grille

    property ControleurCaisse caisse
    property var couleurs: Theme.couleursPour(Material.theme)

    spacing: 4

    Repeater {
        id: lignes

        model: grille.caisse ? grille.caisse.coupures : []

        delegate: RowLayout {
            id: ligne

            required property var modelData
            required property int index

            Layout.fillWidth: true
            spacing: 12

            Texte {
                Layout.fillWidth: true
                role: RoleTexte.BodyMedium
                text: ligne.modelData.libelle
            }
            TextField {
                objectName: "nombre" + ligne.index
                Layout.preferredWidth: 88
                horizontalAlignment: TextInput.AlignRight
                font: Theme.police(RoleTexte.BodyMedium)
                inputMethodHints: Qt.ImhDigitsOnly
                validator: RegularExpressionValidator {
                    regularExpression: /[0-9]{0,6}/
                }
                placeholderText: "0"
                text: grille.caisse.nombres[ligne.index] ?? ""
                Accessible.name: ligne.modelData.libelle
                onTextEdited: grille.caisse.setNombre(ligne.index, text)
            }
            Texte {
                Layout.preferredWidth: 120
                horizontalAlignment: Text.AlignRight
                role: RoleTexte.BodySmall
                color: grille.couleurs.muted
                text: grille.caisse.sousTotaux[ligne.index] ?? ""
            }
        }
    }
}
