import QtQuick
import QtQuick.Layouts
import Velaro

// The wide layout's top bar: the establishment's name, the sync badge, the search trigger and the
// theme button.
Item {
    id: barre

    objectName: "barreHaute"

    property string nomEtablissement
    // The search trigger as an icon (compact side bar).
    property bool rechercheEnIcone: false

    signal rechercher

    implicitHeight: ligne.implicitHeight + 16 + 8

    RowLayout {
        id: ligne

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 16
        spacing: 12

        // Blank but the same height when there is no name, so the actions stay at the right.
        Texte {
            objectName: "nomEtablissement"
            Layout.fillWidth: true
            role: RoleTexte.LabelMedium
            text: barre.nomEtablissement
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
            maximumLineCount: 1
        }
        SyncStatusBadge {}
        DeclencheurRecherche {
            enIcone: barre.rechercheEnIcone
            onDeclenche: barre.rechercher()
        }
        BoutonTheme {}
    }
}
