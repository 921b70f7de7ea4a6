import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import QtQuick.Controls.Material
import Velaro

// One student of the list: the initial in a circle, the full name, the number, class and
// guardian; for the roles that see money the payment badge; then the actions menu. A click or
// Enter opens the student's file (`ouvrir`); a menu item gives `choisir(valeur)`.
T.ItemDelegate {
    id: ligne

    // An EleveListItem.
    required property var eleve
    property bool voitFinance: false
    property string devise: ""
    property var couleurs: Theme.couleursPour(Material.theme)

    readonly property var badge: Etat.listeEleves.badge(eleve, devise)
    readonly property string sousTitre: {
        const parties = []
        if (eleve.matricule !== "")
            parties.push(eleve.matricule)
        if (eleve.classeNom !== "")
            parties.push(eleve.classeNom)
        parties.push("Parent\u202F: " + eleve.parentNom)
        return parties.join(" · ")
    }

    // The actions menu (tests).
    readonly property alias menuActions: menu

    signal ouvrir()
    signal choisir(string valeur)

    implicitHeight: 72
    leftPadding: 16
    rightPadding: 8
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: eleve.nomComplet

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

    // Children rather than a contentItem: a deferred contentItem cannot hold ids.
    Item {
        anchors.fill: parent
        anchors.leftMargin: ligne.leftPadding
        anchors.rightMargin: ligne.rightPadding

        Rectangle {
            id: avatar

            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            radius: 20
            color: Theme.voile(ligne.couleurs.primary, 0.12)

            Texte {
                anchors.centerIn: parent
                role: RoleTexte.TitleMedium
                couleurs: ligne.couleurs
                font.weight: Font.Bold
                color: ligne.couleurs.primary
                text: ligne.eleve.prenom !== "" ? ligne.eleve.prenom.charAt(0).toUpperCase() : "?"
            }
        }
        Column {
            anchors.left: avatar.right
            anchors.leftMargin: 12
            anchors.right: droite.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Texte {
                objectName: "nomEleve"
                width: parent.width
                role: RoleTexte.TitleSmall
                couleurs: ligne.couleurs
                wrapMode: Text.NoWrap
                textFormat: Text.PlainText
                elide: Text.ElideRight
                text: ligne.eleve.nomComplet
            }
            Texte {
                objectName: "sousTitreEleve"
                width: parent.width
                role: RoleTexte.BodySmall
                couleurs: ligne.couleurs
                wrapMode: Text.NoWrap
                textFormat: Text.PlainText
                elide: Text.ElideRight
                text: ligne.sousTitre
            }
        }
        Row {
            id: droite

            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            StatusBadge {
                objectName: "badgePaiement"
                anchors.verticalCenter: parent.verticalCenter
                visible: ligne.voitFinance
                libelle: ligne.badge.libelle
                ton: ligne.badge.ton
                icone: ligne.badge.icone
            }
            BoutonIcone {
                id: boutonActions

                objectName: "boutonActions"
                anchors.verticalCenter: parent.verticalCenter
                nomIcone: "more_vert"
                infobulle: "Actions"
                couleur: ligne.couleurs.foreground
                onClicked: menu.open()
                Keys.onReturnPressed: menu.open()
                Keys.onEnterPressed: menu.open()

                Menu {
                    id: menu

                    objectName: "menuActions"
                    y: boutonActions.height

                    Repeater {
                        // Read again when the rights or the directory change (`titre` follows
                        // both); each item's values come with the model.
                        model: {
                            const actions = Etat.listeEleves.titre !== undefined
                                    ? Etat.listeEleves.actions(ligne.eleve) : []
                            const items = []
                            for (let i = 0; i < actions.length; ++i) {
                                const a = actions[i]
                                items.push({ libelle: a.libelle, valeur: a.valeur,
                                             couleur: a.danger ? ligne.couleurs.error : ligne.couleurs.foreground,
                                             choisir: () => ligne.choisir(a.valeur) })
                            }
                            return items
                        }

                        MenuItem {
                            required property var modelData

                            objectName: "action_" + modelData.valeur
                            text: modelData.libelle
                            Material.foreground: modelData.couleur
                            onTriggered: {
                                const choisir = modelData.choisir
                                choisir()
                            }
                        }
                    }
                }
            }
        }
    }
}
