import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velaro

// The signed-in user at the foot of the side bar, with sign-out and, for an administrator of
// several establishments, the change of establishment.
Item {
    id: carte

    objectName: "carteUtilisateur"

    property bool compacte: false
    property string nomComplet
    property string roleLabel
    property string initiale
    property bool peutChangerEtablissement: false

    signal deconnecter
    signal changerEtablissement

    implicitWidth: compacte ? colonneCompacte.implicitWidth : 224
    implicitHeight: compacte ? colonneCompacte.implicitHeight : boite.implicitHeight

    component Avatar: Rectangle {
        property string initiale

        width: 36
        height: 36
        radius: 18
        color: Theme.couleurs.primary

        Texte {
            anchors.centerIn: parent
            role: RoleTexte.TitleSmall
            text: parent.initiale
            color: Theme.couleurs.primaryForeground
            font.weight: Font.Bold
        }
    }

    // Full form.
    Rectangle {
        id: boite

        anchors.left: parent.left
        anchors.right: parent.right
        visible: !carte.compacte
        implicitHeight: colonne.implicitHeight + 20
        radius: 12
        // White at 8 % over the side bar: its active text colour.
        color: Qt.rgba(Theme.statuts.menuTexteActif.r, Theme.statuts.menuTexteActif.g,
                       Theme.statuts.menuTexteActif.b, 0.08)

        ColumnLayout {
            id: colonne

            anchors.fill: parent
            anchors.margins: 10
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                Avatar {
                    initiale: carte.initiale
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2

                    Texte {
                        objectName: "nomUtilisateur"
                        Layout.fillWidth: true
                        role: RoleTexte.TitleSmall
                        text: carte.nomComplet
                        color: Theme.statuts.menuTexteActif
                        elide: Text.ElideRight
                        wrapMode: Text.NoWrap
                        maximumLineCount: 1
                    }
                    Texte {
                        Layout.fillWidth: true
                        role: RoleTexte.LabelSmall
                        text: carte.roleLabel
                        color: Theme.statuts.menuTexte
                        elide: Text.ElideRight
                        wrapMode: Text.NoWrap
                        maximumLineCount: 1
                    }
                }
                BoutonIcone {
                    objectName: "boutonDeconnexion"
                    implicitWidth: 32
                    implicitHeight: 32
                    nomIcone: "logout"
                    tailleIcone: 20
                    couleur: Theme.statuts.menuTexte
                    infobulle: "Déconnexion"
                    onClicked: carte.deconnecter()
                }
            }

            AbstractButton {
                id: changer

                objectName: "boutonChangerEtablissement"
                visible: carte.peutChangerEtablissement
                Layout.alignment: Qt.AlignLeft
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                padding: 6
                Accessible.role: Accessible.Button
                Accessible.name: "Changer d’établissement"
                onClicked: carte.changerEtablissement()

                background: Rectangle {
                    radius: 8
                    color: Theme.statuts.menuTexteActif
                    opacity: changer.hovered || changer.visualFocus ? 0.08 : 0
                }
                contentItem: RowLayout {
                    spacing: 6

                    Symbole {
                        nom: "swap_horiz"
                        taille: 18
                        couleur: Theme.statuts.menuTexte
                    }
                    Texte {
                        role: RoleTexte.LabelSmall
                        text: "Changer d’établissement"
                        color: Theme.statuts.menuTexte
                        wrapMode: Text.NoWrap
                    }
                }
            }
        }
    }

    // Compact form.
    ColumnLayout {
        id: colonneCompacte

        anchors.horizontalCenter: parent.horizontalCenter
        visible: carte.compacte
        spacing: 4

        Avatar {
            id: avatarCompact

            Layout.alignment: Qt.AlignHCenter
            initiale: carte.initiale

            HoverHandler {
                id: survolAvatar
            }
            ToolTip.visible: survolAvatar.hovered
            ToolTip.delay: 300
            ToolTip.text: carte.nomComplet + " · " + carte.roleLabel
            Accessible.role: Accessible.StaticText
            Accessible.name: carte.nomComplet + " · " + carte.roleLabel
        }
        BoutonIcone {
            objectName: "boutonChangerEtablissementCompact"
            Layout.alignment: Qt.AlignHCenter
            visible: carte.peutChangerEtablissement
            nomIcone: "swap_horiz"
            tailleIcone: 20
            couleur: Theme.statuts.menuTexte
            infobulle: "Changer d’établissement"
            onClicked: carte.changerEtablissement()
        }
        BoutonIcone {
            objectName: "boutonDeconnexionCompact"
            Layout.alignment: Qt.AlignHCenter
            nomIcone: "logout"
            tailleIcone: 20
            couleur: Theme.statuts.menuTexte
            infobulle: "Déconnexion"
            onClicked: carte.deconnecter()
        }
    }
}
