import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material
import Velaro

// One student in arrears: the name in bold, the number, class, parent and telephone, the amount
// overdue in the error colour, and the "Rappel" action. A click or Enter opens the student's file.
T.ItemDelegate {
    id: ligne

    // A RetardListItem.
    required property var retard
    property ControleurRetards controleur: Etat.retards
    property string devise: Etat.etatSession.devise
    property var couleurs: Theme.couleursPour(Material.theme)

    signal ouvrir()
    signal rappeler()

    onOuvrir: AppRouter.go("/eleves/" + retard.eleveId)
    onRappeler: dialogueRappel.montrer(retard)

    implicitHeight: Math.max(64, contenu.implicitHeight + 16)
    leftPadding: 16
    rightPadding: 8
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: retard.nom

    Keys.onReturnPressed: ouvrir()
    Keys.onEnterPressed: ouvrir()
    onClicked: ouvrir()

    background: Rectangle {
        color: ligne.down ? Theme.voile(ligne.couleurs.primary, 0.08)
                          : ligne.hovered ? Theme.voile(ligne.couleurs.foreground, 0.04) : "transparent"
        border.width: ligne.visualFocus ? 2 : 0
        border.color: ligne.couleurs.primary
        radius: ligne.visualFocus ? 6 : 0
    }

    DialogueRappel {
        id: dialogueRappel

        objectName: "dialogueRappel"
        ecran: ligne
        controleur: ligne.controleur
    }

    Item {
        id: contenu

        anchors.fill: parent
        anchors.leftMargin: ligne.leftPadding
        anchors.rightMargin: ligne.rightPadding
        implicitHeight: Math.max(textes.implicitHeight, droite.implicitHeight)

        Column {
            id: textes

            anchors.left: parent.left
            anchors.right: droite.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Texte {
                objectName: "nomRetard"
                width: parent.width
                role: RoleTexte.TitleSmall
                couleurs: ligne.couleurs
                font.weight: Font.Bold
                wrapMode: Text.NoWrap
                textFormat: Text.PlainText
                elide: Text.ElideRight
                text: ligne.retard.nom
            }
            Texte {
                objectName: "sousTitreRetard"
                width: parent.width
                role: RoleTexte.BodySmall
                couleurs: ligne.couleurs
                wrapMode: Text.NoWrap
                textFormat: Text.PlainText
                elide: Text.ElideRight
                text: ligne.controleur ? ligne.controleur.sousTitre(ligne.retard) : ""
            }
        }
        Row {
            id: droite

            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            MoneyText {
                objectName: "resteRetard"
                anchors.verticalCenter: parent.verticalCenter
                font.weight: Font.Bold
                ton: Ton.Danger
                texte: MoneyFormat.formatMontant(ligne.retard.reste, ligne.devise)
            }
            BoutonTexte {
                objectName: "boutonRappel"
                anchors.verticalCenter: parent.verticalCenter
                text: "Rappel"
                symbole: "mail_outline"
                onClicked: ligne.rappeler()
            }
        }
    }
}
