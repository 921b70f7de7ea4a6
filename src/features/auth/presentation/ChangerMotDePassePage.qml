import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// The forced change of a temporary password at "/changer-mot-de-passe", in the current palette.
// On success the user's flag is cleared and the route table moves on.
Page {
    id: page

    objectName: "changerMotDePassePage"

    // The session controller (tests put a double here).
    property var session: Etat.session
    property bool enCours: false
    property string erreur: ""
    property string erreurTemporaire: ""
    property string erreurNouveau: ""
    property string erreurConfirmation: ""
    readonly property var _jeton: ({ vivant: true })

    function soumettre() {
        if (enCours)
            return
        erreurTemporaire = ReglesConnexion.verifierMotDePasseTemporaire(champTemporaire.text)
        erreurNouveau = ReglesConnexion.verifierNouveauMotDePasse(champNouveau.text)
        erreurConfirmation = ReglesConnexion.verifierConfirmation(champNouveau.text, champConfirmation.text)
        if (erreurTemporaire !== "" || erreurNouveau !== "" || erreurConfirmation !== "")
            return
        enCours = true
        erreur = ""
        const jeton = _jeton
        session.changerMdp(champTemporaire.text, champNouveau.text, function (echec) {
            if (!jeton.vivant)
                return
            if (echec && echec.apiError)
                page.erreur = echec.message
            page.enCours = false
        })
    }

    Component.onCompleted: champTemporaire.saisie.forceActiveFocus()
    Component.onDestruction: _jeton.vivant = false

    background: Rectangle {
        color: Theme.couleurs.background
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, carte.height + 48)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Rectangle {
            id: carte

            width: Math.min(440, page.width - 32)
            height: formulaire.implicitHeight + 64
            anchors.centerIn: parent
            radius: 16
            color: Theme.couleurs.surface
            border.width: 1
            border.color: Theme.couleurs.border

            ColumnLayout {
                id: formulaire

                anchors.fill: parent
                anchors.margins: 32
                spacing: 16

                Texte {
                    role: RoleTexte.HeadlineSmall
                    text: "Changer le mot de passe"
                    font.weight: 800
                    Layout.fillWidth: true
                }

                Texte {
                    objectName: "invitation"
                    role: RoleTexte.BodyMedium
                    text: ReglesConnexion.invitationChangement(page.session.user.matricule)
                    Layout.fillWidth: true
                    Layout.topMargin: -8
                }

                Texte {
                    objectName: "texteErreur"
                    visible: page.erreur !== ""
                    role: RoleTexte.BodyMedium
                    text: page.erreur
                    color: Theme.couleurs.error
                    Layout.fillWidth: true
                }

                ChampConnexion {
                    id: champTemporaire

                    objectName: "champTemporaire"
                    libelle: "Mot de passe temporaire"
                    masque: true
                    erreur: page.erreurTemporaire
                    Layout.fillWidth: true
                    onValide: champNouveau.saisie.forceActiveFocus()
                }

                ChampConnexion {
                    id: champNouveau

                    objectName: "champNouveau"
                    libelle: "Nouveau mot de passe (≥ 8)"
                    masque: true
                    erreur: page.erreurNouveau
                    Layout.fillWidth: true
                    onValide: champConfirmation.saisie.forceActiveFocus()
                }

                ChampConnexion {
                    id: champConfirmation

                    objectName: "champConfirmation"
                    libelle: "Confirmer"
                    masque: true
                    erreur: page.erreurConfirmation
                    Layout.fillWidth: true
                    onValide: page.soumettre()
                }

                BoutonPlein {
                    objectName: "boutonEnregistrer"
                    text: page.enCours ? "" : "Enregistrer et continuer"
                    Accessible.name: "Enregistrer et continuer"
                    enCours: page.enCours
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    onClicked: page.soumettre()
                }

                BoutonTexte {
                    objectName: "boutonDeconnexion"
                    text: "Se déconnecter"
                    enabled: !page.enCours
                    Layout.alignment: Qt.AlignHCenter
                    onClicked: page.session.deconnecter()
                }
            }
        }
    }
}
