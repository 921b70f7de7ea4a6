pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// The super administrator's screen at "/plateforme", outside the shell: a left panel with the
// brand, the signed-in e-mail and "Déconnexion", and every establishment of the platform with its
// subscription. Suspending asks first (it locks a whole school out); the subscription and the new
// school open their dialogs. State and rules are Etat.plateforme's.
Page {
    id: page

    objectName: "plateformePage"

    property ControleurPlateforme plateforme: Etat.plateforme
    // The session controller (tests put a double here).
    property var session: Etat.session
    property var couleurs: Theme.couleursPour(Material.theme)
    readonly property int marge: largeurCorps < 700 ? 16 : 24
    readonly property real largeurCorps: width - panneau.width

    function recharger() {
        plateforme.charger()
    }

    function deconnecter() {
        const jeton = _jeton
        session.deconnecter(function (erreur) {
            if (jeton.vivant && erreur && erreur.apiError)
                EcouteErreurs.afficherMessage(page, erreur.message, Ton.Danger)
        })
    }

    function nouvelleEcole() {
        const modele = plateforme.creerAssistant(page)
        const wizard = wizardComp.createObject(page, { modele: modele }) as NouvelleEcoleWizard
        wizard.open()
    }

    function modifierAbonnement(id: string) {
        const modele = plateforme.creerAbonnement(id, page)
        if (!modele)
            return
        const dialogue = abonnementComp.createObject(page, { modele: modele }) as AbonnementDialog
        dialogue.open()
    }

    function basculer(carte: var) {
        if (!carte.actif) {
            _basculer(carte.id)
            return
        }
        confirmation.demander(carte.questionSuspension,
                              "Son personnel ne pourra plus se connecter jusqu’à sa réactivation.",
                              "Suspendre", true, function (oui) {
                                  if (oui)
                                      page._basculer(carte.id)
                              })
    }

    function _basculer(id: string) {
        const jeton = _jeton
        plateforme.basculerActif(id, function (erreur) {
            if (jeton.vivant && erreur && erreur.apiError)
                EcouteErreurs.afficherMessage(page, erreur.message)
        })
    }

    // Outlives the page: an answer that arrives after the screen closed finds `vivant` false.
    readonly property var _jeton: ({ vivant: true })

    Component.onCompleted: recharger()
    Component.onDestruction: _jeton.vivant = false

    Shortcut {
        sequence: "F5"
        onActivated: page.recharger()
    }

    background: Rectangle {
        color: page.couleurs.background
    }

    Component {
        id: wizardComp

        NouvelleEcoleWizard {
            id: wizard

            onCree: message => {
                EcouteErreurs.afficherMessage(page, message, Ton.Succes)
                page.recharger()
            }
            onClosed: wizard.destroy()
        }
    }

    Component {
        id: abonnementComp

        AbonnementDialog {
            id: abonnement

            onClosed: abonnement.destroy()
        }
    }

    DialogueConfirmation {
        id: confirmation

        objectName: "confirmationSuspension"
    }

    Rectangle {
        id: panneau

        objectName: "panneauPlateforme"
        width: 240
        height: parent.height
        color: Theme.statuts.menuFond

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 12

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 36 + 16
                radius: 8
                color: AppTheme.clair.couleurs.surface

                BrandMark {
                    anchors.centerIn: parent
                    height: 36
                    width: Math.min(implicitWidth, parent.width - 16)
                    variante: "marque"
                }
            }
            Texte {
                role: RoleTexte.BodySmall
                color: Theme.statuts.menuTexteActif
                opacity: 0.7
                text: "Plateforme"
            }
            Item {
                Layout.fillHeight: true
            }
            Texte {
                objectName: "emailConnecte"
                Layout.fillWidth: true
                visible: page.session.hasUser === true
                role: RoleTexte.LabelMedium
                color: Theme.statuts.menuTexteActif
                opacity: 0.6
                textFormat: Text.PlainText
                elide: Text.ElideRight
                text: page.session.hasUser ? page.session.user.email : ""
            }
            BoutonContour {
                objectName: "boutonDeconnexion"
                Layout.fillWidth: true
                symbole: "logout"
                text: "Déconnexion"
                couleurTexte: Theme.statuts.menuTexteActif
                couleurBordure: Theme.voile(Theme.statuts.menuTexteActif, 0.6)
                onClicked: page.deconnecter()
            }
        }
    }

    Item {
        id: corps

        x: panneau.width
        width: page.largeurCorps
        height: page.height

        PageHeader {
            id: entete

            x: page.marge
            y: page.marge
            width: corps.width - 2 * page.marge
            compact: corps.width < 560
            titre: "Établissements"
            actions: [
                BoutonPlein {
                    objectName: "boutonNouvelleEcole"
                    symbole: "add_business"
                    text: "Nouvelle école"
                    onClicked: page.nouvelleEcole()
                }
            ]
        }

        Item {
            id: zone

            anchors.fill: parent
            anchors.topMargin: entete.y + entete.height + 16

            BusyIndicator {
                objectName: "chargementPlateforme"
                anchors.centerIn: parent
                running: visible
                visible: page.plateforme.chargement
            }

            ErrorState {
                objectName: "erreurPlateforme"
                anchors.fill: parent
                visible: !page.plateforme.chargement && page.plateforme.erreur !== ""
                message: page.plateforme.erreur
                onReessayer: page.recharger()
            }

            EmptyState {
                objectName: "videPlateforme"
                anchors.fill: parent
                visible: page.plateforme.vide
                icone: "domain"
                titre: "Aucun établissement pour l’instant."
                libelleAction: "Créer la première école"
                action: page.nouvelleEcole
            }

            ListView {
                id: liste

                objectName: "listePlateforme"
                anchors.fill: parent
                anchors.leftMargin: page.marge
                anchors.rightMargin: page.marge
                visible: !page.plateforme.chargement && page.plateforme.erreur === ""
                         && page.plateforme.cartes.length > 0
                clip: true
                spacing: 8
                model: visible ? page.plateforme.cartes : []
                bottomMargin: page.marge
                ScrollBar.vertical: ScrollBar {}

                delegate: Rectangle {
                    id: carte

                    required property var modelData

                    objectName: "carte_" + modelData.id
                    width: liste.width
                    implicitHeight: rangee.implicitHeight + 24
                    radius: 8
                    color: page.couleurs.surface
                    border.width: 1
                    border.color: page.couleurs.border

                    GridLayout {
                        id: rangee

                        readonly property bool etroit: carte.width < 520

                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.leftMargin: 16
                        anchors.rightMargin: 8
                        columns: etroit ? 1 : 2
                        columnSpacing: 16
                        rowSpacing: 4

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2

                            Texte {
                                objectName: "nomEtablissement"
                                Layout.fillWidth: true
                                role: RoleTexte.TitleMedium
                                font.weight: Font.ExtraBold
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                text: carte.modelData.nom
                            }
                            Texte {
                                objectName: "sousTitreEtablissement"
                                Layout.fillWidth: true
                                role: RoleTexte.BodySmall
                                color: page.couleurs.muted
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                text: carte.modelData.sousTitre
                            }
                        }
                        Row {
                            Layout.alignment: rangee.etroit ? Qt.AlignLeft : Qt.AlignRight | Qt.AlignVCenter
                            spacing: 4

                            BoutonTexte {
                                objectName: "boutonAbonnement"
                                text: "Abonnement"
                                onClicked: page.modifierAbonnement(carte.modelData.id)
                            }
                            BoutonTexte {
                                objectName: "boutonBascule"
                                text: carte.modelData.libelleBascule
                                couleurTexte: carte.modelData.actif ? page.couleurs.error : page.couleurs.textButton
                                onClicked: page.basculer(carte.modelData)
                            }
                        }
                    }
                }
            }
        }
    }
}
