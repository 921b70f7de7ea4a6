import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velaro

// One entry of the side bar: icon and label (full form) or the icon alone with the label as its
// tooltip (compact form). Exposed to accessibility as a button with its label and selected state.
AbstractButton {
    id: entree

    required property string libelle
    required property string icone
    required property string iconeActive
    property bool actif: false
    property bool compacte: false

    readonly property color _couleur: actif ? Theme.statuts.menuTexteActif : Theme.statuts.menuTexte

    text: libelle
    implicitHeight: 48
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.Button
    Accessible.name: libelle
    Accessible.selectable: true
    Accessible.selected: actif

    ToolTip.visible: compacte && (hovered || visualFocus)
    ToolTip.delay: 300
    ToolTip.text: libelle

    background: Rectangle {
        radius: 10
        // White over the side bar's blue: its active text colour, at 14 % when active.
        color: entree.actif || entree.hovered || entree.visualFocus ? Theme.statuts.menuTexteActif : "transparent"
        opacity: entree.actif ? 0.14 : entree.hovered || entree.visualFocus ? 0.06 : 0
    }

    contentItem: Item {
        implicitHeight: 48

        Symbole {
            anchors.centerIn: parent
            visible: entree.compacte
            nom: entree.actif ? entree.iconeActive : entree.icone
            taille: 22
            couleur: entree._couleur
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 12
            visible: !entree.compacte

            Symbole {
                nom: entree.actif ? entree.iconeActive : entree.icone
                taille: 22
                couleur: entree._couleur
            }
            Texte {
                Layout.fillWidth: true
                role: RoleTexte.BodyMedium
                text: entree.libelle
                color: entree._couleur
                font.weight: entree.actif ? Font.Bold : Font.Medium
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
                maximumLineCount: 1
            }
        }
    }
}
