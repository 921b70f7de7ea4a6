pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velaro

// Applying a class's fee scale to other classes: one box per other class, "Appliquer" enabled
// while one is ticked; the classes go in the order they were ticked. When every class took the
// scale the dialog closes with a message; otherwise it lists which classes received it and which
// did not, with the reason.
Dialog {
    id: dialogue

    // The screen that reports messages (EcouteErreurs).
    property Item ecran: null
    property string sourceId
    // From the class detail page: its title and a second line per class.
    property bool depuisDetail: false
    property var couleurs: Theme.couleursPour(Material.theme)
    // Classe values other than the source.
    property var candidates: []
    // Ticked ids, in the order ticked.
    property var coches: []
    property bool occupe: false
    // [{ id, nom, applique, message }] after a partial run; empty before.
    property var resultats: []
    // Run after a run that changed at least one class.
    signal applique()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, parent ? parent.width - 32 : 360)
    modal: true
    closePolicy: occupe ? Popup.NoAutoClose : Popup.CloseOnEscape
    title: depuisDetail ? "Appliquer ce barème à…" : "Appliquer à…"
    padding: 24
    topPadding: 8

    // classes: all classes of the establishment; the source is left out.
    function ouvrirPour(source: string, classes: var) {
        const autres = classes.filter(c => c.id !== source)
        if (autres.length === 0) {
            EcouteErreurs.afficherMessage(ecran, depuisDetail ? "Créez d’autres classes pour dupliquer."
                                                              : "Aucune autre classe disponible.")
            return
        }
        sourceId = source
        candidates = autres
        coches = []
        resultats = []
        occupe = false
        open()
    }

    function basculer(id: string, coche: bool) {
        const liste = coches.filter(x => x !== id)
        if (coche)
            liste.push(id)
        coches = liste
    }

    function appliquer() {
        if (coches.length === 0 || occupe)
            return
        const cibles = coches.map(id => ({ id: id, nom: candidates.find(c => c.id === id).nom }))
        occupe = true
        Etat.tarifs.dupliquerVersPlusieurs(cibles, sourceId, (echec, valeur) => {
            dialogue.occupe = false
            if (echec) {
                dialogue.close()
                EcouteErreurs.afficherMessage(dialogue.ecran, echec.message, Ton.Neutre)
                return
            }
            if (valeur.resultats.some(r => r.applique))
                dialogue.applique()
            if (valeur.toutes) {
                dialogue.close()
                EcouteErreurs.afficherMessage(dialogue.ecran, valeur.message, Ton.Succes)
                return
            }
            dialogue.resultats = valeur.resultats
            EcouteErreurs.afficherMessage(dialogue.ecran, valeur.message, Ton.Alerte)
        })
    }

    header: Texte {
        padding: 24
        bottomPadding: 0
        role: RoleTexte.TitleLarge
        couleurs: dialogue.couleurs
        text: dialogue.title
    }

    ScrollView {
        anchors.fill: parent
        implicitHeight: Math.min(360, colonne.implicitHeight)
        contentWidth: availableWidth
        clip: true

        Column {
            id: colonne

            width: parent.width
            spacing: 4

            Repeater {
                model: dialogue.resultats.length === 0 ? dialogue.candidates : []

                CheckDelegate {
                    id: caseClasse

                    required property var modelData

                    objectName: "caseClasse"
                    width: colonne.width
                    checked: dialogue.coches.indexOf(modelData.id) >= 0
                    Accessible.name: modelData.nom
                    onToggled: dialogue.basculer(modelData.id, checked)
                    contentItem: Column {
                        rightPadding: caseClasse.indicator.width + caseClasse.spacing
                        spacing: 2

                        Texte {
                            width: parent.width - parent.rightPadding
                            role: RoleTexte.BodyLarge
                            textFormat: Text.PlainText
                            couleurs: dialogue.couleurs
                            text: caseClasse.modelData.nom
                        }
                        Texte {
                            width: parent.width - parent.rightPadding
                            visible: dialogue.depuisDetail
                            role: RoleTexte.BodySmall
                            couleurs: dialogue.couleurs
                            text: caseClasse.modelData.baremePret ? "Remplacera le barème actuel" : "À configurer"
                        }
                    }
                }
            }

            Repeater {
                model: dialogue.resultats

                Row {
                    id: resultat

                    required property var modelData

                    objectName: "resultatDuplication"
                    width: colonne.width
                    spacing: 12
                    topPadding: 6
                    bottomPadding: 6

                    Symbole {
                        nom: resultat.modelData.applique ? "check_circle" : "error_outline"
                        taille: 20
                        couleur: resultat.modelData.applique ? Theme.statuts.succes : dialogue.couleurs.error
                    }
                    Column {
                        width: resultat.width - 32
                        spacing: 2

                        Texte {
                            width: parent.width
                            role: RoleTexte.BodyLarge
                            font.weight: Font.Bold
                            textFormat: Text.PlainText
                            couleurs: dialogue.couleurs
                            text: resultat.modelData.nom
                        }
                        Texte {
                            width: parent.width
                            role: RoleTexte.BodySmall
                            textFormat: Text.PlainText
                            couleurs: dialogue.couleurs
                            text: resultat.modelData.applique ? "Barème appliqué"
                                                              : "Non appliqué\u202F: " + resultat.modelData.message
                        }
                    }
                }
            }
        }
    }

    footer: Item {
        implicitHeight: boutons.implicitHeight + 24

        Row {
            id: boutons

            anchors.right: parent.right
            anchors.rightMargin: 24
            spacing: 8

            BoutonTexte {
                objectName: "annulerApplication"
                text: dialogue.resultats.length > 0 ? "Fermer" : "Annuler"
                enabled: !dialogue.occupe
                onClicked: dialogue.close()
            }
            BoutonPlein {
                objectName: "confirmerApplication"
                visible: dialogue.resultats.length === 0
                text: "Appliquer"
                enabled: dialogue.coches.length > 0
                enCours: dialogue.occupe
                onClicked: dialogue.appliquer()
            }
        }
    }
}
