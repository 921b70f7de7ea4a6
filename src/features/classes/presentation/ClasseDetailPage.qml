import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velaro

// One class of "Tarifs" ("/classes/<id>"): the fee scale wizard while the class has no ready scale
// or while it is edited, otherwise the read-only scale with "Modifier" and "Appliquer à…".
// Escape or Alt+Left goes back to the classes (Escape leaves the editing first).
Item {
    id: page

    objectName: "ClasseDetailPage"

    property string classeId: AppRouter.parametre
    property bool chargement: true
    property string erreur: ""
    property var classe: null
    property var classes: []
    property var echeances: []
    property bool edition: false

    readonly property bool avecWizard: classe !== null && (edition || !classe.baremePret)
    readonly property int marge: Theme.estCompact ? 16 : 24
    property var couleurs: Theme.couleursPour(Material.theme)

    Component.onCompleted: charger()

    function charger() {
        chargement = true
        Etat.tarifs.chargerDetail(classeId, (echec, valeur) => {
            if (echec) {
                page.erreur = echec.message
            } else {
                page.classe = valeur.classe
                page.classes = valeur.classes
                page.echeances = valeur.echeances
                page.erreur = ""
                if (valeur.classe.baremePret)
                    page.edition = false
            }
            page.chargement = false
        })
    }

    function retour() {
        AppRouter.go("/classes")
    }

    function apresEnregistrement() {
        questionAppliquer.open()
        charger()
    }

    Shortcut {
        sequences: ["Esc", "Alt+Left"]
        enabled: !page.avecWizard
        onActivated: page.retour()
    }

    Row {
        id: entete

        x: page.marge
        y: page.marge
        width: page.width - 2 * page.marge
        spacing: 8

        ToolButton {
            objectName: "retourClasses"
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: "Retour aux classes"
            focusPolicy: Qt.StrongFocus
            contentItem: Symbole {
                nom: "arrow_back"
                taille: 24
                couleur: page.couleurs.foreground
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: page.retour()
        }
        Texte {
            objectName: "titreClasse"
            anchors.verticalCenter: parent.verticalCenter
            width: entete.width - 56
            role: RoleTexte.HeadlineSmall
            textFormat: Text.PlainText
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
            couleurs: page.couleurs
            text: page.classe ? page.classe.nom : "Tarifs"
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: visible
        visible: page.chargement && page.classe === null
    }

    Texte {
        objectName: "erreurClasse"
        anchors.centerIn: parent
        width: Math.min(480, page.width - 2 * page.marge)
        horizontalAlignment: Text.AlignHCenter
        visible: !page.chargement && page.erreur !== "" && page.classe === null
        role: RoleTexte.BodyMedium
        color: page.couleurs.error
        text: page.erreur
    }

    Flickable {
        id: defilement

        anchors.top: entete.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        width: page.width
        visible: page.classe !== null
        contentWidth: width
        contentHeight: contenu.implicitHeight + 2 * 24
        clip: true

        ScrollBar.vertical: ScrollBar {}

        Loader {
            id: contenu

            x: 24
            y: 24
            width: Math.min(defilement.width - 48, 960)
            sourceComponent: page.classe === null ? null : page.avecWizard ? composantWizard : composantLecture
        }
    }

    // Qt 6.4 refuses to let the Loader above make a component bound to this file ("Cannot
    // instantiate bound component outside its creation context"): the file is not bound, and the
    // linter accepts the page's ids used inside these two components.
    // qmllint disable unqualified
    Component {
        id: composantWizard

        BaremeWizard {
            objectName: "baremeWizard"
            classe: page.classe
            echeances: page.echeances
            onEnregistre: page.apresEnregistrement()
            onAnnuler: {
                if (page.classe.baremePret)
                    page.edition = false
                else
                    page.retour()
            }
        }
    }

    Component {
        id: composantLecture

        BaremeLecture {
            objectName: "baremeLecture"
            classe: page.classe
            echeances: page.echeances
            onModifier: page.edition = true
            onAppliquer: {
                appliquer.depuisDetail = true
                appliquer.ouvrirPour(page.classeId, page.classes)
            }
        }
    }

    // qmllint enable unqualified

    Dialog {
        id: questionAppliquer

        objectName: "questionAppliquer"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(400, parent ? parent.width - 32 : 400)
        modal: true
        closePolicy: Popup.CloseOnEscape
        padding: 24
        topPadding: 8
        title: "Barème enregistré"

        onOpened: boutonOui.forceActiveFocus()

        header: Texte {
            padding: 24
            bottomPadding: 0
            role: RoleTexte.TitleLarge
            couleurs: page.couleurs
            text: questionAppliquer.title
        }
        contentItem: Texte {
            role: RoleTexte.BodyMedium
            couleurs: page.couleurs
            text: "Appliquer ce barème à d’autres classes\u202F?"
        }
        footer: Item {
            implicitHeight: boutonsQuestion.implicitHeight + 24

            Row {
                id: boutonsQuestion

                anchors.right: parent.right
                anchors.rightMargin: 24
                spacing: 8

                BoutonTexte {
                    objectName: "plusTard"
                    text: "Plus tard"
                    onClicked: questionAppliquer.close()
                }
                BoutonPlein {
                    id: boutonOui

                    objectName: "oui"
                    text: "Oui"
                    onClicked: {
                        questionAppliquer.close()
                        appliquer.depuisDetail = false
                        appliquer.ouvrirPour(page.classeId, page.classes)
                    }
                }
            }
        }
    }

    DialogueAppliquerBareme {
        id: appliquer

        objectName: "dialogueAppliquer"
        ecran: page
    }
}
