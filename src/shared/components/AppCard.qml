import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Material
import Velaro

// A flat card: surface colour, 1-unit border, radius 8, inner margin 16. With a title, a row of
// the title (title medium) and `action` at its right, then 12 gap. The content (the children
// declared inside) is stacked below, each child stretched to the card's inner width.
Rectangle {
    id: carte

    property string titre
    // An optional control at the right of the title (a button, a badge…).
    property Item action: null
    default property alias contenu: corps.data

    property var couleurs: Theme.couleursPour(Material.theme)

    implicitWidth: Math.max(ligneTitre.implicitWidth, corps.implicitWidth) + 32
    implicitHeight: colonne.implicitHeight + 32
    color: couleurs.surface
    border.width: 1
    border.color: couleurs.border
    radius: 8

    function _placerAction() {
        if (action)
            action.parent = emplacementAction
    }

    onActionChanged: _placerAction()
    Component.onCompleted: _placerAction()

    ColumnLayout {
        id: colonne

        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            id: ligneTitre

            Layout.fillWidth: true
            visible: carte.titre !== "" || carte.action !== null
            spacing: 12

            Texte {
                objectName: "titreCarte"
                Layout.fillWidth: true
                role: RoleTexte.TitleMedium
                text: carte.titre
                couleurs: carte.couleurs
            }
            Item {
                id: emplacementAction

                implicitWidth: carte.action ? carte.action.implicitWidth : 0
                implicitHeight: carte.action ? carte.action.implicitHeight : 0
                visible: carte.action !== null
            }
        }

        Column {
            id: corps

            Layout.fillWidth: true
            Layout.fillHeight: true

            // Every child takes the card's inner width.
            onChildrenChanged: {
                for (let i = 0; i < children.length; ++i) {
                    const enfant = children[i]
                    enfant.width = Qt.binding(() => corps.width)
                }
            }
        }
    }
}
