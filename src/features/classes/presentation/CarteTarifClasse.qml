import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import QtQuick.Controls.Material
import Velaro

// One class of the "Tarifs" screen: the school tile and its menu ("Configurer", "Supprimer"), the
// name, the seats, the yearly total for the roles shown amounts once the scale is ready, and the
// readiness badge. A click, Space or Enter opens the class (`ouvrir`).
T.AbstractButton {
    id: carte

    // A Classe.
    required property var classe
    property bool voitMontants: false
    property string devise: ""
    property var couleurs: Theme.couleursPour(Material.theme)

    signal ouvrir()
    signal supprimer()

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: 16
    Accessible.role: Accessible.Button
    Accessible.name: classe.nom

    Keys.onReturnPressed: ouvrir()
    Keys.onEnterPressed: ouvrir()
    onClicked: ouvrir()

    background: Rectangle {
        radius: 12
        color: carte.couleurs.surface
        border.width: carte.visualFocus ? 2 : 1
        border.color: carte.visualFocus || carte.hovered ? carte.couleurs.primary : carte.couleurs.border

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: carte.couleurs.primary
            opacity: carte.down ? 0.08 : carte.hovered ? 0.04 : 0
        }
    }

    Item {
        anchors.fill: parent
        anchors.margins: carte.padding

        Rectangle {
            id: tuile

            width: 44
            height: 44
            radius: 12
            color: Theme.voile(carte.couleurs.primary, 0.12)

            Symbole {
                anchors.centerIn: parent
                nom: "school"
                taille: 24
                couleur: carte.couleurs.primary
            }
        }
        ToolButton {
            id: boutonMenu

            objectName: "menuCarte"
            anchors.right: parent.right
            anchors.rightMargin: -8
            anchors.verticalCenter: tuile.verticalCenter
            Accessible.name: "Actions de la classe"
            focusPolicy: Qt.StrongFocus
            contentItem: Symbole {
                nom: "more_vert"
                taille: 20
                couleur: carte.couleurs.foreground
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: menu.open()

            Menu {
                id: menu

                objectName: "menuClasse"
                y: boutonMenu.height

                MenuItem {
                    objectName: "configurer"
                    text: "Configurer"
                    onTriggered: carte.ouvrir()
                }
                MenuItem {
                    objectName: "supprimer"
                    text: "Supprimer"
                    onTriggered: carte.supprimer()
                }
            }
        }
        Column {
            anchors.top: tuile.bottom
            anchors.topMargin: 16
            width: parent.width
            spacing: 4

            Texte {
                objectName: "nomClasse"
                width: parent.width
                role: RoleTexte.TitleMedium
                font.weight: Font.Bold
                textFormat: Text.PlainText
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                maximumLineCount: 1
                couleurs: carte.couleurs
                text: carte.classe.nom
            }
            Texte {
                objectName: "placesClasse"
                width: parent.width
                role: RoleTexte.BodySmall
                elide: Text.ElideRight
                maximumLineCount: 1
                couleurs: carte.couleurs
                text: carte.classe.labelPlaces
            }
            MoneyText {
                objectName: "totalClasse"
                visible: carte.voitMontants && carte.classe.baremePret
                texte: MoneyFormat.formatMontant(carte.classe.totalAnnee, carte.devise)
            }
        }
        StatusBadge {
            objectName: "badgeBareme"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            libelle: carte.classe.baremePret ? "Prêt" : "À configurer"
            ton: carte.classe.baremePret ? Ton.Succes : Ton.Alerte
            icone: carte.classe.baremePret ? "check_circle" : "schedule"
        }
    }
}
