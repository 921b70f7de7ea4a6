pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Velaro

// The side bar: logo, the entries the user's role may open, and the user card. Full (248 wide)
// or compact (84 wide, icons only).
Rectangle {
    id: barre

    property bool compacte: false
    // The user's role (wire form); empty without a user, when every entry shows.
    property string role
    property string chemin
    property bool aUtilisateur: false
    property string nomComplet
    property string roleLabel
    property string initiale
    property bool peutChangerEtablissement: false

    // An entry was tapped.
    signal naviguer(string route)
    signal deconnecter
    signal changerEtablissement

    readonly property var entrees: MenuShell.entrees(role)

    implicitWidth: compacte ? 84 : 248
    color: Theme.statuts.menuFond

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Logo. The brand is drawn on white: the side bar's active text colour.
        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: barre.compacte ? 12 : 16
            Layout.rightMargin: barre.compacte ? 12 : 16
            Layout.topMargin: 16
            implicitHeight: (barre.compacte ? 28 : 40) + 16
            radius: 10
            color: Theme.statuts.menuTexteActif

            BrandMark {
                anchors.centerIn: parent
                variante: barre.compacte ? "blason" : "marque"
                height: barre.compacte ? 28 : 40
                width: implicitWidth
            }
        }
        Texte {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            visible: !barre.compacte
            role: RoleTexte.LabelSmall
            text: "Gérer en toute simplicité"
            color: Theme.statuts.menuTexte
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        ListView {
            id: liste

            objectName: "listeMenu"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 20
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            clip: true
            spacing: 4
            boundsBehavior: Flickable.StopAtBounds
            model: barre.entrees
            keyNavigationEnabled: false

            delegate: EntreeMenu {
                required property var modelData

                objectName: "entree:" + modelData.route
                width: ListView.view.width
                libelle: modelData.libelle
                icone: modelData.icone
                iconeActive: modelData.iconeActive
                actif: MenuShell.estActive(modelData.route, barre.chemin)
                compacte: barre.compacte
                onClicked: barre.naviguer(modelData.route)
            }
        }

        CarteUtilisateur {
            Layout.fillWidth: true
            Layout.leftMargin: barre.compacte ? 0 : 12
            Layout.rightMargin: barre.compacte ? 0 : 12
            Layout.topMargin: 8
            Layout.bottomMargin: 16
            visible: barre.aUtilisateur
            compacte: barre.compacte
            nomComplet: barre.nomComplet
            roleLabel: barre.roleLabel
            initiale: barre.initiale
            peutChangerEtablissement: barre.peutChangerEtablissement
            onDeconnecter: barre.deconnecter()
            onChangerEtablissement: barre.changerEtablissement()
        }
    }
}
