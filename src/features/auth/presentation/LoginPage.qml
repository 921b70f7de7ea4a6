import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velaro

// Sign-in at "/login", always in the light palette. After a success the session is published
// and the route table moves the user on; the screen itself never navigates then.
ThemePublicClair {
    id: page

    objectName: "loginPage"

    // The session controller (tests put a double here).
    property var session: Etat.session
    property bool enCours: false
    property bool motDePasseMasque: true
    // The failure of the last submission ("" for none).
    property string erreur: ""
    property string erreurIdentifiant: ""
    property string erreurMotDePasse: ""
    // Outlives the page: an answer that arrives after the screen closed finds `vivant` false.
    readonly property var _jeton: ({ vivant: true })

    function soumettre() {
        // A second Enter or click while signing in sends nothing.
        if (enCours)
            return
        erreurIdentifiant = ReglesConnexion.verifierIdentifiant(champIdentifiant.text)
        erreurMotDePasse = ReglesConnexion.verifierMotDePasse(champMotDePasse.text)
        if (erreurIdentifiant !== "" || erreurMotDePasse !== "")
            return
        enCours = true
        erreur = ""
        const jeton = _jeton
        session.connecter(ReglesConnexion.identifiantEnvoye(champIdentifiant.text), champMotDePasse.text,
                          function (echec) {
                              if (!jeton.vivant)
                                  return
                              if (echec && echec.apiError)
                                  page.erreur = echec.message
                              page.enCours = false
                          })
    }

    Component.onCompleted: champIdentifiant.saisie.forceActiveFocus()
    Component.onDestruction: _jeton.vivant = false

    background: Rectangle {
        color: AppTheme.vitrine.fondConnexion
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, carte.height + 48)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Rectangle {
            id: carte

            objectName: "carteConnexion"
            width: Math.min(420, page.width - 32)
            height: formulaire.implicitHeight + 64
            anchors.centerIn: parent
            radius: 16
            color: page.couleurs.surface
            border.width: 1
            border.color: AppTheme.vitrine.bordureCarte

            ColumnLayout {
                id: formulaire

                anchors.fill: parent
                anchors.margins: 32
                spacing: 16

                BrandMark {
                    variante: "marque"
                    Layout.preferredHeight: 96
                    Layout.preferredWidth: implicitWidth
                    Layout.maximumWidth: formulaire.width
                    Layout.alignment: Qt.AlignHCenter
                }

                Texte {
                    objectName: "slogan"
                    role: RoleTexte.BodySmall
                    text: "Gérer en toute simplicité"
                    color: AppTheme.vitrine.sloganConnexion
                    font.weight: 600
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                    Layout.topMargin: -8
                }

                Rectangle {
                    objectName: "boiteErreur"
                    visible: page.erreur !== ""
                    color: AppTheme.vitrine.fondErreurConnexion
                    radius: 8
                    Layout.fillWidth: true
                    implicitHeight: ligneErreur.implicitHeight + 24

                    RowLayout {
                        id: ligneErreur

                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 10

                        Symbole {
                            nom: "error_outline"
                            taille: 20
                            couleur: page.couleurs.error
                            Layout.alignment: Qt.AlignTop
                        }
                        Texte {
                            objectName: "texteErreur"
                            role: RoleTexte.BodyMedium
                            text: page.erreur
                            color: page.couleurs.error
                            Layout.fillWidth: true
                        }
                    }
                }

                ChampConnexion {
                    id: champIdentifiant

                    objectName: "champIdentifiant"
                    libelle: "Matricule ou email"
                    symbole: "badge"
                    erreur: page.erreurIdentifiant
                    saisie.inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhPreferLatin
                    Layout.fillWidth: true
                    onValide: champMotDePasse.saisie.forceActiveFocus()
                }

                ChampConnexion {
                    id: champMotDePasse

                    objectName: "champMotDePasse"
                    libelle: "Mot de passe"
                    symbole: "lock"
                    masque: page.motDePasseMasque
                    erreur: page.erreurMotDePasse
                    Layout.fillWidth: true
                    onValide: page.soumettre()

                    BoutonOeil {
                        objectName: "boutonOeil"
                        masque: page.motDePasseMasque
                        onClicked: page.motDePasseMasque = !page.motDePasseMasque
                    }
                }

                BoutonPlein {
                    objectName: "boutonConnexion"
                    text: page.enCours ? "" : "Se connecter"
                    Accessible.name: "Se connecter"
                    enCours: page.enCours
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    onClicked: page.soumettre()
                }

                RowLayout {
                    spacing: 4
                    Layout.alignment: Qt.AlignHCenter

                    BoutonTexte {
                        objectName: "boutonAccueil"
                        text: "Accueil"
                        enabled: !page.enCours
                        onClicked: AppRouter.go("/")
                    }
                    BoutonTexte {
                        objectName: "boutonCreer"
                        text: "Créer mon établissement"
                        enabled: !page.enCours
                        onClicked: AppRouter.go("/inscription")
                    }
                }

                Texte {
                    role: RoleTexte.BodySmall
                    text: "Mot de passe oublié\u202F? Contactez votre administrateur."
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                }
            }
        }
    }
}
