pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velaro

// The arrears screen ("/retards"): the students whose instalments are past due and not paid, 20 a
// page, for all classes or one; the printed list, the server's CSV export and the reminders to
// the parents. Online only; everything comes from `controleur` (Etat.retards unless a test gives one).
Flickable {
    id: ecranRetards

    objectName: "RetardsPage"

    property ControleurRetards controleur: Etat.retards
    property string devise: Etat.etatSession.devise
    readonly property int marge: Theme.estCompact ? 16 : 24
    property var couleurs: Theme.couleursPour(Material.theme)

    contentWidth: width
    contentHeight: colonne.implicitHeight + 2 * marge
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    ScrollBar.vertical: ScrollBar {}

    Component.onCompleted: controleur.ouvrir()

    function _imprimer() {
        if (controleur.impression)
            return
        EcouteErreurs.executer(ecranRetards, rappel => ecranRetards.controleur.imprimer(rappel), "", resultat => {
            if (resultat.ok && resultat.valeur.message)
                EcouteErreurs.afficherMessage(ecranRetards, resultat.valeur.message, Ton.Alerte)
        })
    }

    function _exporterCsv() {
        if (controleur.exportEnCours)
            return
        EcouteErreurs.executer(ecranRetards, rappel => ecranRetards.controleur.exporterCsv(rappel), "", resultat => {
            if (resultat.ok)
                EcouteErreurs.afficherMessage(ecranRetards, resultat.valeur.message, Ton.Succes)
        })
    }

    function _exporterRappels() {
        if (controleur.exportEnCours)
            return
        EcouteErreurs.executer(ecranRetards, rappel => ecranRetards.controleur.exporterRappels(rappel), "", resultat => {
            if (!resultat.ok)
                return
            if (resultat.valeur.message)
                EcouteErreurs.afficherMessage(ecranRetards, resultat.valeur.message, Ton.Alerte)
            else
                EcouteErreurs.afficherMessage(ecranRetards, resultat.valeur.nombre > 1
                    ? resultat.valeur.nombre + " rappels préparés."
                    : "1 rappel préparé.", Ton.Succes)
        })
    }

    Column {
        id: colonne

        x: ecranRetards.marge + Math.max(0, (ecranRetards.width - 2 * ecranRetards.marge - width) / 2)
        y: ecranRetards.marge
        width: Math.max(0, Math.min(ecranRetards.width - 2 * ecranRetards.marge, 1400))
        spacing: 16

        PageHeader {
            objectName: "enteteRetards"
            width: parent.width
            titre: "Retards"
            actions: [
                BoutonContour {
                    objectName: "imprimer"
                    text: "Imprimer"
                    symbole: "print"
                    enCours: ecranRetards.controleur.impression
                    enabled: !ecranRetards.controleur.impression
                    onClicked: ecranRetards._imprimer()
                },
                BoutonTexte {
                    objectName: "exporterCsv"
                    text: "Exporter CSV"
                    symbole: "download"
                    enCours: ecranRetards.controleur.exportEnCours
                    enabled: !ecranRetards.controleur.exportEnCours
                    onClicked: ecranRetards._exporterCsv()
                },
                BoutonTexte {
                    objectName: "exporterRappels"
                    text: "Rappels"
                    symbole: "mail_outline"
                    enabled: !ecranRetards.controleur.exportEnCours
                    onClicked: ecranRetards._exporterRappels()
                }
            ]
        }

        Texte {
            width: parent.width
            role: RoleTexte.BodySmall
            couleurs: ecranRetards.couleurs
            text: "Échéances échues non soldées — année active. Imprimer = liste de la classe sélectionnée (ou toutes, regroupées par classe)."
        }

        Column {
            spacing: 4

            Texte {
                role: RoleTexte.LabelLarge
                couleurs: ecranRetards.couleurs
                text: "Classe"
            }
            ListeDeroulante {
                id: choixClasse

                objectName: "choixClasse"
                width: 260
                model: ecranRetards.controleur.choixClasses
                textRole: "nom"
                valueRole: "id"
                currentIndex: Math.max(0, indexOfValue(ecranRetards.controleur.classeId))
                onActivated: ecranRetards.controleur.choisirClasse(currentValue)
            }
        }

        // A failed load with rows kept from before: the message above them, and a way to try again.
        Row {
            width: parent.width
            visible: ecranRetards.controleur.erreur !== "" && ecranRetards.controleur.items.length > 0
            spacing: 8

            Texte {
                objectName: "erreurRetards"
                width: Math.min(implicitWidth, parent.width - reessayerRetards.width - parent.spacing)
                anchors.verticalCenter: parent.verticalCenter
                role: RoleTexte.BodyMedium
                color: ecranRetards.couleurs.error
                textFormat: Text.PlainText
                text: ecranRetards.controleur.erreur
            }
            BoutonTexte {
                id: reessayerRetards

                objectName: "reessayerRetards"
                anchors.verticalCenter: parent.verticalCenter
                text: "Réessayer"
                symbole: "refresh"
                enabled: !ecranRetards.controleur.chargement
                onClicked: ecranRetards.controleur.recharger()
            }
        }

        // Nothing to keep: the error alone, centred.
        ErrorState {
            objectName: "echecRetards"
            width: parent.width
            height: implicitHeight
            visible: !ecranRetards.controleur.chargement && ecranRetards.controleur.erreur !== ""
                     && ecranRetards.controleur.items.length === 0
            couleurs: ecranRetards.couleurs
            message: ecranRetards.controleur.erreur
            onReessayer: ecranRetards.controleur.recharger()
        }

        Item {
            width: parent.width
            height: 160
            visible: ecranRetards.controleur.chargement

            BusyIndicator {
                objectName: "chargementRetards"
                anchors.centerIn: parent
                running: parent.visible
            }
        }

        AppCard {
            objectName: "carteRetards"
            width: parent.width
            visible: !ecranRetards.controleur.chargement && ecranRetards.controleur.items.length > 0
            couleurs: ecranRetards.couleurs

            Repeater {
                model: ecranRetards.controleur.items

                Column {
                    id: entree

                    required property var modelData
                    required property int index

                    // Unparented while the screen is torn down.
                    width: parent ? parent.width : 0

                    Rectangle {
                        width: parent.width
                        height: 1
                        visible: entree.index > 0
                        color: Theme.couleursPour(Material.theme).border
                    }
                    LigneRetard {
                        width: parent.width
                        retard: entree.modelData
                        controleur: ecranRetards.controleur
                    }
                }
            }
        }

        EmptyState {
            objectName: "aucunRetard"
            width: parent.width
            visible: !ecranRetards.controleur.chargement && ecranRetards.controleur.erreur === ""
                     && ecranRetards.controleur.aResultat && ecranRetards.controleur.items.length === 0
            icone: "task_alt"
            titre: "Aucun retard pour le moment."
        }

        Row {
            objectName: "paginationRetards"
            anchors.right: parent.right
            visible: ecranRetards.controleur.items.length > 0
            spacing: 4

            Texte {
                objectName: "textePagination"
                anchors.verticalCenter: parent.verticalCenter
                rightPadding: 8
                role: RoleTexte.BodyMedium
                couleurs: ecranRetards.couleurs
                wrapMode: Text.NoWrap
                text: ecranRetards.controleur.textePagination
            }
            BoutonIcone {
                objectName: "pagePrecedente"
                nomIcone: "chevron_left"
                infobulle: "Page précédente"
                couleur: ecranRetards.couleurs.foreground
                enabled: ecranRetards.controleur.precedentActif && !ecranRetards.controleur.chargement
                onClicked: ecranRetards.controleur.pagePrecedente()
            }
            BoutonIcone {
                objectName: "pageSuivante"
                nomIcone: "chevron_right"
                infobulle: "Page suivante"
                couleur: ecranRetards.couleurs.foreground
                enabled: ecranRetards.controleur.suivantActif && !ecranRetards.controleur.chargement
                onClicked: ecranRetards.controleur.pageSuivante()
            }
        }
    }
}
