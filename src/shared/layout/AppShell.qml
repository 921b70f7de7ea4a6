import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velaro

// The frame of the signed-in workspace. Wide (900 or more): the side bar, full from 1200 and
// compact below, beside a column with the top bar above the content. Narrow: an app bar with the
// current title and the sync, search and theme actions, and the full side bar in a drawer.
// The content is one item whatever the layout, so a resize or a new session state keeps its state.
Item {
    id: shell

    objectName: "appShell"

    // The current shell route's screen.
    property Component contenu

    // What the shell shows of the session and the location; bound to the application's state by
    // default.
    property bool aUtilisateur: Etat.session.hasUser
    property string role: aUtilisateur ? Etat.session.user.role : ""
    property string nomComplet: Etat.session.user.nomComplet
    property string roleLabel: Etat.session.user.roleLabel
    property string initiale: Etat.session.user.initiale
    property int nombreEtablissements: Etat.session.etablissementsHub.length
    property string nomEtablissement: Etat.etatSession.nomEtablissement
    property string chemin: AppRouter.chemin

    readonly property int disposition: MenuShell.disposition(width)
    readonly property bool etroite: disposition === MenuShell.Etroite
    readonly property bool compacte: disposition === MenuShell.Compacte
    readonly property string titre: MenuShell.titreCourant(chemin, role)
    readonly property bool peutChangerEtablissement: MenuShell.peutChangerEtablissement(role, nombreEtablissements)

    function ouvrirPaletteRecherche() {
        paletteRecherche.open()
    }

    function _naviguer(route: string) {
        if (tiroir.opened || tiroir.visible)
            tiroir.close()
        AppRouter.go(route)
    }

    function _deconnecter() {
        Etat.session.deconnecter(function (erreur) {
            if (erreur)
                barreMessage.afficher(erreur.message, BarreMessage.Danger, "", null)
        })
    }

    function _changerEtablissement(carte: Item) {
        Etat.session.allerChoisir(function (erreur) {
            if (erreur) {
                barreMessage.afficher(erreur.message, BarreMessage.Danger, "", null)
                return
            }
            // The redirect may already have left the workspace, taking the card with it.
            if (carte && carte.visible)
                AppRouter.go("/mes-etablissements")
        })
    }

    Shortcut {
        sequences: ["Ctrl+K", "Meta+K"]
        context: Qt.WindowShortcut
        enabled: !paletteRecherche.visible
        onActivated: shell.ouvrirPaletteRecherche()
    }

    BarreLaterale {
        id: barreLaterale

        objectName: "barreLaterale"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: implicitWidth
        visible: !shell.etroite
        compacte: shell.compacte
        role: shell.role
        chemin: shell.chemin
        aUtilisateur: shell.aUtilisateur
        nomComplet: shell.nomComplet
        roleLabel: shell.roleLabel
        initiale: shell.initiale
        peutChangerEtablissement: shell.peutChangerEtablissement
        onNaviguer: route => shell._naviguer(route)
        onDeconnecter: shell._deconnecter()
        onChangerEtablissement: shell._changerEtablissement(barreLaterale)
    }

    BarreHaute {
        id: barreHaute

        anchors.left: barreLaterale.right
        anchors.right: parent.right
        anchors.top: parent.top
        visible: !shell.etroite
        nomEtablissement: shell.nomEtablissement
        rechercheEnIcone: shell.compacte
        onRechercher: shell.ouvrirPaletteRecherche()
    }

    // Narrow layout: the app bar.
    Rectangle {
        id: barreApplication

        objectName: "barreApplication"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 56
        visible: shell.etroite
        color: Theme.couleurs.surface

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.couleurs.border
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 4

            BoutonIcone {
                objectName: "boutonMenu"
                nomIcone: "menu"
                infobulle: "Ouvrir le menu"
                onClicked: tiroir.open()
            }
            Texte {
                objectName: "titreCourant"
                Layout.fillWidth: true
                Layout.leftMargin: 8
                role: RoleTexte.TitleLarge
                text: shell.titre
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
            }
            SyncStatusBadge {}
            BoutonIcone {
                objectName: "boutonRechercheEtroit"
                nomIcone: "search"
                infobulle: "Rechercher"
                onClicked: shell.ouvrirPaletteRecherche()
            }
            BoutonTheme {}
        }
    }

    Drawer {
        id: tiroir

        objectName: "tiroir"
        edge: Qt.LeftEdge
        width: 248
        height: shell.height
        interactive: shell.etroite
        padding: 0

        BarreLaterale {
            id: barreTiroir

            objectName: "barreTiroir"
            anchors.fill: parent
            compacte: false
            role: shell.role
            chemin: shell.chemin
            aUtilisateur: shell.aUtilisateur
            nomComplet: shell.nomComplet
            roleLabel: shell.roleLabel
            initiale: shell.initiale
            peutChangerEtablissement: shell.peutChangerEtablissement
            onNaviguer: route => shell._naviguer(route)
            onDeconnecter: {
                tiroir.close()
                shell._deconnecter()
            }
            onChangerEtablissement: shell._changerEtablissement(barreTiroir)
        }
    }

    // A wide window has no drawer.
    onEtroiteChanged: {
        if (!etroite)
            tiroir.close()
    }

    Loader {
        id: zoneContenu

        objectName: "contenuShell"
        anchors.left: shell.etroite ? parent.left : barreLaterale.right
        anchors.right: parent.right
        anchors.top: shell.etroite ? barreApplication.bottom : barreHaute.bottom
        anchors.bottom: parent.bottom
        sourceComponent: shell.contenu
        focus: true
    }

    PaletteRecherche {
        id: paletteRecherche
    }

    BarreMessage {
        id: barreMessage
    }
}
