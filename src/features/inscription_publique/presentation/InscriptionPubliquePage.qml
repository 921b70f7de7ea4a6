import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Shapes
import Velaro

// The public registration of a new school at "/inscription", always in the light palette: the
// school, its administrator and its first year in three steps, then the server's verification
// question; once the school is made, a success view that leads to the sign-in. The rules are the
// ModeleInscriptionPublique's; a fresh form is made at each opening and released at closing.
ThemePublicClair {
    id: page

    objectName: "inscriptionPubliquePage"

    // What makes the form (tests put a bench here).
    property var controleur: Etat.inscriptionPublique
    readonly property ModeleInscriptionPublique modele: controleur.creer(page)

    Component.onCompleted: {
        modele.ouvrir()
        champs.focaliser()
    }
    Component.onDestruction: modele.fermer()

    background: Rectangle {
        color: page.couleurs.background

        // Top left to bottom right, only behind the form.
        Shape {
            anchors.fill: parent
            visible: !page.modele.cree

            ShapePath {
                strokeWidth: -1
                strokeColor: "transparent"
                fillGradient: LinearGradient {
                    x1: 0
                    y1: 0
                    x2: page.width
                    y2: page.height
                    GradientStop {
                        position: 0
                        color: AppTheme.vitrine.degradeHaut
                    }
                    GradientStop {
                        position: 0.5
                        color: AppTheme.vitrine.fondConnexion
                    }
                    GradientStop {
                        position: 1
                        color: AppTheme.vitrine.degradeBas
                    }
                }
                startX: 0
                startY: 0
                PathLine { x: page.width; y: 0 }
                PathLine { x: page.width; y: page.height }
                PathLine { x: 0; y: page.height }
                PathLine { x: 0; y: 0 }
            }
        }
    }

    Flickable {
        objectName: "vueFormulaire"
        anchors.fill: parent
        visible: !page.modele.cree
        contentWidth: width
        contentHeight: Math.max(height, carte.height + 48)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Rectangle {
            id: carte

            objectName: "carteInscription"
            width: Math.min(520, page.width - 32)
            height: formulaire.implicitHeight + 64
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (parent.height - height) / 2)
            radius: 16
            color: page.couleurs.surface
            border.width: 1
            border.color: AppTheme.vitrine.bordureCarte

            ColumnLayout {
                id: formulaire

                anchors.fill: parent
                anchors.margins: 32
                spacing: 12

                BrandMark {
                    variante: "marque"
                    Layout.preferredHeight: 72
                    Layout.preferredWidth: implicitWidth
                    Layout.maximumWidth: formulaire.width
                    Layout.alignment: Qt.AlignHCenter
                }
                Texte {
                    Layout.fillWidth: true
                    role: RoleTexte.TitleMedium
                    couleurs: page.couleurs
                    color: page.couleurs.primary
                    font.weight: Font.Bold
                    horizontalAlignment: Text.AlignHCenter
                    text: "Créer mon établissement"
                }

                ChampsNouvelleEcole {
                    id: champs

                    Layout.fillWidth: true
                    modele: page.modele
                    couleurs: page.couleurs
                    libelleMotDePasse: "Mot de passe * (≥ 8 caractères)"
                    libelleAnnee: "Libellé année scolaire *"

                    Texte {
                        objectName: "question"
                        Layout.fillWidth: true
                        role: RoleTexte.BodyMedium
                        couleurs: page.couleurs
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        text: page.modele.texteQuestion
                    }
                    TextField {
                        objectName: "champReponse"
                        Layout.fillWidth: true
                        placeholderText: "Réponse *"
                        Accessible.name: placeholderText
                        inputMethodHints: Qt.ImhDigitsOnly
                        text: page.modele.reponse
                        onTextEdited: page.modele.reponse = text
                        onAccepted: page.modele.continuer()
                    }
                    BoutonTexte {
                        objectName: "boutonNouvelleQuestion"
                        Layout.alignment: Qt.AlignLeft
                        text: "Nouvelle question"
                        enabled: !page.modele.occupe
                        onClicked: page.modele.nouvelleQuestion()
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    spacing: 8

                    BoutonTexte {
                        objectName: "boutonConnexion"
                        text: "Connexion"
                        enabled: !page.modele.occupe
                        onClicked: AppRouter.go("/login")
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    BoutonTexte {
                        objectName: "boutonRetour"
                        visible: page.modele.etape > 0
                        text: "Retour"
                        enabled: !page.modele.occupe
                        onClicked: page.modele.retour()
                    }
                    BoutonPlein {
                        objectName: "boutonContinuer"
                        text: page.modele.derniereEtape ? "Créer mon établissement" : "Continuer"
                        enCours: page.modele.occupe
                        onClicked: page.modele.continuer()
                    }
                }
            }
        }
    }

    ColumnLayout {
        objectName: "vueSucces"
        visible: page.modele.cree
        anchors.centerIn: parent
        width: Math.min(480, page.width - 48)
        spacing: 12

        Symbole {
            Layout.alignment: Qt.AlignHCenter
            nom: "check_circle"
            taille: 56
            couleur: page.statuts.succes
        }
        Texte {
            Layout.fillWidth: true
            role: RoleTexte.HeadlineSmall
            couleurs: page.couleurs
            horizontalAlignment: Text.AlignHCenter
            text: "Établissement créé"
        }
        Texte {
            objectName: "messageSucces"
            Layout.fillWidth: true
            role: RoleTexte.BodyMedium
            couleurs: page.couleurs
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: page.modele.messageSucces
        }
        BoutonPlein {
            id: boutonAllerConnexion

            objectName: "boutonAllerConnexion"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            text: "Aller à la connexion"
            onClicked: AppRouter.go("/login")
        }
    }

    Connections {
        target: page.modele

        function onCreeChanged() {
            if (page.modele.cree)
                boutonAllerConnexion.forceActiveFocus()
        }
    }
}
