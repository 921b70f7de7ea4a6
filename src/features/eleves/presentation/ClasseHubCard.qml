import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material
import Velaro

// One class of the hub: the school tile and, for a full class, the "Pleine" badge; the name, the
// level, the seats and, for the roles that see money, the arrears. A click, Space or Enter opens
// the class's list (`ouvrir`).
T.AbstractButton {
    id: carte

    // A Classe.
    required property var classe
    property bool voitFinance: false
    property string devise: ""
    property var couleurs: Theme.couleursPour(Material.theme)

    readonly property var lignes: Etat.listeEleves.carte(classe, devise)

    signal ouvrir()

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

    // Children rather than a contentItem: a deferred contentItem cannot hold ids.
    Item {
        anchors.fill: parent
        anchors.margins: carte.padding

        Rectangle {
            id: tuile

            width: 40
            height: 40
            radius: 10
            color: Theme.voile(carte.couleurs.primary, 0.12)

            Symbole {
                anchors.centerIn: parent
                nom: "school"
                taille: 22
                couleur: carte.couleurs.primary
            }
        }
        StatusBadge {
            objectName: "badgePleine"
            anchors.right: parent.right
            anchors.verticalCenter: tuile.verticalCenter
            visible: carte.classe.estPleine
            libelle: "Pleine"
            ton: Ton.Alerte
            icone: "event_busy"
        }
        Column {
            y: tuile.height + 12
            width: parent.width
            spacing: 2

            Texte {
                objectName: "nomClasse"
                width: parent.width
                role: RoleTexte.TitleMedium
                couleurs: carte.couleurs
                font.weight: Font.Bold
                wrapMode: Text.NoWrap
                textFormat: Text.PlainText
                elide: Text.ElideRight
                text: carte.classe.nom
            }
            Texte {
                width: parent.width
                role: RoleTexte.BodySmall
                couleurs: carte.couleurs
                wrapMode: Text.NoWrap
                textFormat: Text.PlainText
                elide: Text.ElideRight
                visible: text !== ""
                text: carte.classe.niveau
            }
        }
        Column {
            anchors.bottom: parent.bottom
            width: parent.width
            spacing: 2

            Texte {
                objectName: "placesClasse"
                width: parent.width
                role: RoleTexte.BodyMedium
                couleurs: carte.couleurs
                font.weight: Font.DemiBold
                wrapMode: Text.NoWrap
                textFormat: Text.PlainText
                elide: Text.ElideRight
                text: carte.lignes.places
            }
            Texte {
                objectName: "retardsClasse"
                width: parent.width
                visible: carte.voitFinance
                role: RoleTexte.BodySmall
                couleurs: carte.couleurs
                wrapMode: Text.NoWrap
                textFormat: Text.PlainText
                elide: Text.ElideRight
                text: carte.lignes.aJour ? "Paiements à jour" : carte.lignes.retards
                color: carte.lignes.aJour ? carte.couleurs.secondary : carte.couleurs.error
            }
        }
    }
}
