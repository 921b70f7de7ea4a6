pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// The "Utilisateurs" screen ("/utilisateurs"): the establishment's staff accounts, with the
// actions the signed-in role allows on each, and the creation of an account followed by the
// hand-over of its credentials.
Item {
    id: page

    objectName: "UtilisateursPage"

    property ControleurUtilisateurs utilisateurs: Etat.utilisateurs
    readonly property int marge: Theme.estCompact ? 16 : 24
    property var couleurs: Theme.couleursPour(Material.theme)
    property var statuts: Theme.statutsPour(Material.theme)

    function recharger() {
        utilisateurs.charger()
    }

    function nouvelUtilisateur() {
        utilisateurs.formulaire.reinitialiser()
        formulaire.open()
    }

    function agir(action: string, id: string) {
        const u = page.utilisateurs
        EcouteErreurs.executer(page, rappel => {
            if (action === "desactiver")
                u.desactiver(id, rappel)
            else if (action === "reactiver")
                u.reactiver(id, rappel)
            else
                u.supprimer(id, rappel)
        })
    }

    Component.onCompleted: recharger()

    Shortcut {
        sequence: "F5"
        onActivated: page.recharger()
    }

    Connections {
        target: page.utilisateurs

        function onIdentifiantsAOuvrir() {
            transmission.open()
        }
    }

    PageHeader {
        id: entete

        x: page.marge
        y: page.marge
        width: page.width - 2 * page.marge
        titre: "Utilisateurs"
        actions: [
            BoutonPlein {
                objectName: "boutonNouvelUtilisateur"
                symbole: "person_add"
                text: "Nouvel utilisateur"
                onClicked: page.nouvelUtilisateur()
            }
        ]
    }

    Item {
        id: corps

        anchors.fill: parent
        anchors.topMargin: entete.y + entete.height + 8

        BusyIndicator {
            objectName: "chargementUtilisateurs"
            anchors.centerIn: parent
            running: visible
            visible: page.utilisateurs.chargement
        }

        ErrorState {
            objectName: "erreurUtilisateurs"
            anchors.fill: parent
            visible: !page.utilisateurs.chargement && page.utilisateurs.erreur !== ""
            message: page.utilisateurs.erreur
            onReessayer: page.recharger()
        }

        Flickable {
            id: defilement

            objectName: "defilementUtilisateurs"
            anchors.fill: parent
            visible: !page.utilisateurs.chargement && page.utilisateurs.erreur === ""
            contentWidth: width
            contentHeight: carte.implicitHeight + page.marge
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            AppCard {
                id: carte

                x: page.marge
                width: defilement.width - 2 * page.marge

                Repeater {
                    objectName: "lignesUtilisateurs"
                    model: defilement.visible ? page.utilisateurs.lignes : []

                    delegate: Item {
                        id: rangee

                        required property var modelData
                        required property int index

                        objectName: "ligne_" + modelData.id
                        implicitHeight: ligne.implicitHeight + 20

                        Rectangle {
                            width: parent.width
                            height: 1
                            color: page.couleurs.border
                            visible: rangee.index > 0
                        }

                        RowLayout {
                            id: ligne

                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 12

                            Rectangle {
                                id: avatar

                                readonly property color teinte: rangee.modelData.actif ? page.statuts.succes
                                                                                       : page.couleurs.muted
                                implicitWidth: 40
                                implicitHeight: 40
                                radius: 20
                                color: rangee.modelData.actif ? Theme.voile(page.statuts.succes, 0.15)
                                                              : page.couleurs.border
                                Layout.alignment: Qt.AlignVCenter

                                Symbole {
                                    anchors.centerIn: parent
                                    nom: "person"
                                    taille: 22
                                    couleur: avatar.teinte
                                }
                            }

                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2

                                Texte {
                                    Layout.fillWidth: true
                                    role: RoleTexte.TitleSmall
                                    font.weight: Font.Bold
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    wrapMode: Text.NoWrap
                                    text: rangee.modelData.nomComplet
                                }
                                Texte {
                                    objectName: "sousTitre"
                                    Layout.fillWidth: true
                                    role: RoleTexte.BodySmall
                                    color: page.couleurs.muted
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    wrapMode: Text.NoWrap
                                    text: rangee.modelData.sousTitre
                                }
                            }

                            BoutonTexte {
                                objectName: "boutonDesactiver"
                                visible: rangee.modelData.gerable && rangee.modelData.actif
                                text: "Désactiver"
                                couleurTexte: page.statuts.alerte
                                onClicked: page.agir("desactiver", rangee.modelData.id)
                            }
                            BoutonTexte {
                                objectName: "boutonReactiver"
                                visible: rangee.modelData.gerable && !rangee.modelData.actif
                                text: "Réactiver"
                                couleurTexte: page.statuts.succes
                                onClicked: page.agir("reactiver", rangee.modelData.id)
                            }
                            BoutonTexte {
                                objectName: "boutonSupprimer"
                                visible: rangee.modelData.gerable
                                text: "Supprimer"
                                couleurTexte: page.couleurs.error
                                onClicked: {
                                    confirmation.idCompte = rangee.modelData.id
                                    confirmation.texte = rangee.modelData.texteSuppression
                                    confirmation.open()
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    UtilisateurFormDialog {
        id: formulaire

        formulaire: page.utilisateurs.formulaire
    }

    IdentifiantsTransmettreDialog {
        id: transmission

        ecran: page
        identifiants: page.utilisateurs.identifiants
    }

    Dialog {
        id: confirmation

        objectName: "confirmationSuppression"

        property string idCompte
        property string texte

        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(420, parent ? parent.width - 32 : 420)
        modal: true
        closePolicy: Popup.CloseOnEscape
        padding: 24
        title: "Supprimer ce compte\u202F?"

        header: Texte {
            padding: 24
            bottomPadding: 0
            role: RoleTexte.TitleLarge
            text: confirmation.title
        }

        contentItem: Texte {
            objectName: "texteConfirmation"
            role: RoleTexte.BodyMedium
            textFormat: Text.PlainText
            text: confirmation.texte
        }

        footer: RowLayout {
            spacing: 8

            Item {
                Layout.fillWidth: true
            }
            BoutonTexte {
                objectName: "boutonAnnulerSuppression"
                text: "Annuler"
                onClicked: confirmation.close()
                Layout.bottomMargin: 16
            }
            BoutonPlein {
                objectName: "boutonConfirmerSuppression"
                text: "Supprimer"
                couleurFond: page.couleurs.error
                onClicked: {
                    confirmation.close()
                    page.agir("supprimer", confirmation.idCompte)
                }
                Layout.bottomMargin: 16
                Layout.rightMargin: 24
            }
        }
    }
}
