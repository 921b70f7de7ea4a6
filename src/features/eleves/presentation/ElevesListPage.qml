import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Window
import Velaro

// The "Classes & Élèves" screen ("/eleves"): the hub of classes, or the list of a class, of a
// search or of the former students, as the application-wide query says (Etat.elevesQueryProvider,
// so that coming back restores the same view). The page owns the search field shared by both
// views and its 300 ms debounce; every reset of the field by the page itself (back to the hub,
// a directory chosen, a card opened) cancels a pending search so that an old text never returns.
// The rights and holders are read from Etat unless given (tests).
Flickable {
    id: page

    objectName: "ElevesListPage"

    property AsyncHolder classesHolder: Etat.classesProvider
    property AsyncHolder elevesHolder: Etat.elevesProvider
    property bool voitFinance: Etat.droits.voitFinance
    property bool peutEcrire: Etat.droits.peutEcrire
    property bool peutGererEffectifs: Etat.droits.peutGererEffectifs
    property string devise: Etat.etatSession.devise

    readonly property ElevesQueryProvider requete: Etat.elevesQueryProvider
    readonly property bool estHub: Etat.listeEleves.estHub
    readonly property bool anciens: requete.repertoire === "anciens"
    readonly property int marge: Theme.estCompact ? 16 : 24
    // How far the hub is pulled down before a release reloads the classes.
    readonly property int seuilRafraichir: 72
    property var couleurs: Theme.couleursPour(Material.theme)
    // The search field, for tests and the keyboard.
    readonly property alias champRecherche: champ
    readonly property alias minuterieRecherche: minuterie

    contentWidth: width
    contentHeight: colonne.implicitHeight + 2 * marge
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.DragOverBounds
    clip: true

    ScrollBar.vertical: ScrollBar {}

    onDragEnded: {
        if (estHub && contentY < -seuilRafraichir)
            classesHolder.invalidate()
    }

    // ---- the search and the page's own changes of the query ----

    Timer {
        id: minuterie

        property string texte

        interval: 300
        onTriggered: Etat.listeEleves.rechercher(texte)
    }

    function _onRechercheChangee(texte: string) {
        minuterie.stop()
        minuterie.texte = texte
        minuterie.start()
    }

    // The page empties the field itself: nothing typed before may come back.
    function _viderChamp() {
        minuterie.stop()
        champ.text = ""
    }

    function _retourHub() {
        _viderChamp()
        Etat.listeEleves.retourHub()
    }

    function _choisirRepertoire(valeur: string) {
        if (estHub || valeur === "anciens") {
            _viderChamp()
            if (estHub)
                Etat.listeEleves.choisirRepertoireHub(valeur)
            else
                Etat.listeEleves.choisirRepertoireListe(valeur)
            return
        }
        // Back to the active year from the former students: the query's search stays and the
        // field shows it.
        minuterie.stop()
        Etat.listeEleves.choisirRepertoireListe(valeur)
        champ.text = requete.recherche
    }

    function _ouvrirClasse(id: string) {
        _viderChamp()
        Etat.listeEleves.ouvrirClasse(id)
    }

    function _ouvrirEleve(id: string) {
        AppRouter.go("/eleves/" + id)
    }

    // ---- actions ----

    function _inscrire() {
        FormulaireEleve.ouvrir(page, null, resultat => {
            if (!resultat || !resultat.detail)
                return
            const id = resultat.detail.eleve.id
            if (resultat.encaisserEnsuite && !resultat.detail.fraisInscriptionPayes)
                Encaissement.encaisserPour(page, resultat.detail, () => AppRouter.go("/eleves/" + id))
            else
                AppRouter.go("/eleves/" + id)
        })
    }

    // The student's detail, then `suite(detail)`; a failure is shown and ends the action.
    function _avecDetail(eleve: var, suite: var) {
        EcouteErreurs.executer(page, rappel => Etat.eleves.obtenir(eleve.id, rappel), "", resultat => {
            if (resultat.ok)
                suite(resultat.valeur)
        })
    }

    function _modifier(eleve: var) {
        _avecDetail(eleve, detail => FormulaireEleve.ouvrir(page, detail.eleve, () => {}))
    }

    function _encaisser(eleve: var) {
        if (!eleve.inscrit)
            return
        _avecDetail(eleve, detail => Encaissement.encaisserPour(page, detail, () => {}))
    }

    function _confirmer(titre: string, texte: string, libelle: string, danger: bool, suite: var) {
        confirmation.demander(titre, texte, libelle, danger, oui => {
            if (oui)
                suite()
        })
    }

    // Taking out and deleting are online only: a refusal or a network failure is shown and the
    // list stays as it is; after a success the balances and the page are reloaded by the write
    // itself (and an emptied last page gives way to the last one with rows).
    function _apresRetrait(operation: var) {
        EcouteErreurs.executer(page, operation, "", () => {})
    }

    function _sortirAnnee(eleve: var) {
        _confirmer("Sortir de l’année\u202F?",
                   eleve.nomComplet + " quittera la liste des inscrits et apparaîtra dans Anciens élèves. "
                   + "Les paiements de l’année restent conservés.", "Sortir", false,
                   () => _apresRetrait(rappel => Etat.eleves.sortirAnnee(eleve.id, rappel)))
    }

    function _supprimer(eleve: var) {
        const texte = eleve.totalPaye > 0
                ? eleve.nomComplet + " a des paiements enregistrés. La suppression est irréversible et sera auditée."
                : eleve.nomComplet + " sera définitivement supprimé. Action irréversible."
        _confirmer("Supprimer définitivement\u202F?", texte, "Supprimer", true,
                   () => _apresRetrait(rappel => Etat.eleves.supprimer(eleve.id, rappel)))
    }

    function _action(valeur: string, eleve: var) {
        if (valeur === "voir")
            _ouvrirEleve(eleve.id)
        else if (valeur === "modifier" && peutEcrire)
            _modifier(eleve)
        else if (valeur === "encaisser" && voitFinance)
            _encaisser(eleve)
        else if (valeur === "sortir" && peutGererEffectifs && !anciens)
            _sortirAnnee(eleve)
        else if (valeur === "supprimer" && peutGererEffectifs)
            _supprimer(eleve)
    }

    property bool _impressionEnCours: false

    function _imprimerListe() {
        if (_impressionEnCours)
            return
        _impressionEnCours = true
        EcouteErreurs.executer(page, rappel => Etat.listeEleves.imprimer(rappel), "", resultat => {
            page._impressionEnCours = false
            if (resultat.ok && resultat.valeur.message)
                EcouteErreurs.afficherMessage(page, resultat.valeur.message, Ton.Alerte)
        })
    }

    DialogueConfirmation {
        id: confirmation

        objectName: "confirmation"
    }

    Component.onCompleted: champ.text = requete.recherche
    Component.onDestruction: minuterie.stop()

    // ---- layout ----

    Column {
        id: colonne

        x: page.marge + Math.max(0, (page.width - 2 * page.marge - width) / 2)
        y: page.marge
        width: Math.max(0, Math.min(page.width - 2 * page.marge, 1400))
        spacing: 16

        PageHeader {
            objectName: "enteteHub"
            width: parent.width
            visible: page.estHub
            titre: "Classes & Élèves"
            sousTitre: "Choisissez une classe, puis gérez les élèves et les paiements."
            actions: [
                BoutonPlein {
                    objectName: "inscrireHub"
                    visible: page.peutEcrire
                    text: "Inscrire un élève"
                    symbole: "person_add"
                    onClicked: page._inscrire()
                }
            ]
        }

        PageHeader {
            objectName: "enteteListe"
            width: parent.width
            visible: !page.estHub
            titre: Etat.listeEleves.titre
            sousTitre: Etat.listeEleves.sousTitre
            actions: [
                BoutonTexte {
                    objectName: "retourClasses"
                    text: "Classes"
                    symbole: "arrow_back"
                    onClicked: page._retourHub()
                },
                BoutonContour {
                    objectName: "imprimer"
                    text: "Imprimer"
                    symbole: "print"
                    enCours: page._impressionEnCours
                    onClicked: page._imprimerListe()
                },
                BoutonPlein {
                    objectName: "inscrireListe"
                    visible: page.peutEcrire && !page.anciens
                    text: "Inscrire un élève"
                    symbole: "person_add"
                    onClicked: page._inscrire()
                }
            ]
        }

        SegmentsRepertoire {
            objectName: "segments"
            valeur: page.requete.repertoire
            onChoisi: valeur => page._choisirRepertoire(valeur)
        }

        TextField {
            id: champ

            objectName: "champRechercheEleves"
            width: Math.min(parent.width, 640)
            placeholderText: page.estHub ? "Rechercher un élève (nom ou matricule)…" : Etat.listeEleves.indiceRecherche
            leftPadding: 44
            rightPadding: effacer.visible ? 48 : 16
            inputMethodHints: Qt.ImhNoPredictiveText
            EnterKey.type: Qt.EnterKeySearch
            selectByMouse: true
            font: Theme.police(RoleTexte.BodyLarge)
            onTextEdited: page._onRechercheChangee(text)
            Keys.onEscapePressed: event => {
                if (text === "") {
                    event.accepted = false
                    return
                }
                clear()
                page._onRechercheChangee("")
            }

            Symbole {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                nom: "search"
                taille: 20
                couleur: page.couleurs.muted
            }
            BoutonIcone {
                id: effacer

                objectName: "effacerRecherche"
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                visible: champ.text !== ""
                focusPolicy: Qt.NoFocus
                nomIcone: "close"
                tailleIcone: 20
                infobulle: "Effacer"
                couleur: page.couleurs.foreground
                onClicked: {
                    champ.clear()
                    page._onRechercheChangee("")
                    champ.forceActiveFocus()
                }
            }
        }

        HubClasses {
            objectName: "hub"
            width: parent.width
            visible: page.estHub
            holder: page.classesHolder
            voitFinance: page.voitFinance
            devise: page.devise
            onOuvrirClasse: id => page._ouvrirClasse(id)
        }

        ListeEleves {
            objectName: "liste"
            width: parent.width
            visible: !page.estHub
            holder: page.elevesHolder
            voitFinance: page.voitFinance
            peutInscrire: page.peutEcrire
            devise: page.devise
            onOuvrirEleve: id => page._ouvrirEleve(id)
            onAction: (valeur, eleve) => page._action(valeur, eleve)
            onInscrire: page._inscrire()
        }
    }

    // Tabbing to an item out of view scrolls it into view.
    Connections {
        target: page.Window.window
        function onActiveFocusItemChanged() {
            const item = page.Window.activeFocusItem
            if (!item)
                return
            let dedans = false
            for (let i = item; i; i = i.parent) {
                if (i === page.contentItem) {
                    dedans = true
                    break
                }
            }
            if (!dedans)
                return
            const haut = item.mapToItem(page.contentItem, 0, 0).y
            const bas = haut + item.height
            if (haut - 16 < page.contentY)
                page.contentY = Math.max(0, haut - 16)
            else if (bas + 16 > page.contentY + page.height)
                page.contentY = Math.min(Math.max(0, page.contentHeight - page.height), bas + 16 - page.height)
        }
    }
}
