import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Velaro

// The student's file once loaded: one scrolling column of the situation, the optional fees, the
// schedule, the information and the payment history. A role that is not shown money sees the
// information card only (identity and class).
Flickable {
    id: fiche

    objectName: "_Contenu"

    // The EleveDetail shown.
    required property var donnees
    property string devise: Etat.etatSession.devise
    // { voitFinance, peutEcrire, peutGererEffectifs, peutAnnulerPaiement } (Etat.droits or the like).
    property var droits: Etat.droits
    // The enrolment's payment history and subscription holders. By default the file watches the
    // application's for its enrolment (for a role shown money only); tests give their own.
    property bool suivreInscription: true
    property AsyncHolder holderPaiements: null
    property AsyncHolder holderSouscriptions: null
    // The subscriptions' call, for tests; the panel's own when null.
    property var operationSouscription: null

    // The cancellation dialog (for tests).
    readonly property AnnulationPaiementDialog dialogue: dialogueAnnulation
    readonly property bool voitFinance: droits ? droits.voitFinance === true : false
    readonly property int marge: Theme.estCompact ? 16 : 24
    readonly property string _inscriptionSuivie: suivreInscription && voitFinance ? donnees.inscription.id : ""
    property string _inscriptionObservee

    Component.onCompleted: _suivre(_inscriptionSuivie)
    Component.onDestruction: _suivre("")
    on_InscriptionSuivieChanged: _suivre(_inscriptionSuivie)

    function _suivre(id: string) {
        if (id === _inscriptionObservee || !suivreInscription)
            return
        if (_inscriptionObservee !== "") {
            holderPaiements = null
            holderSouscriptions = null
            Etat.paiementsProvider.unwatch(_inscriptionObservee)
            Etat.souscriptionsProvider.unwatch(_inscriptionObservee)
        }
        _inscriptionObservee = id
        if (id !== "") {
            holderPaiements = Etat.paiementsProvider.watch(id)
            holderSouscriptions = Etat.souscriptionsProvider.watch(id)
        }
    }

    // The confirmed reason of a cancellation; an empty one stops with a message.
    function annuler(paiement, motif: string) {
        const raison = motif.trim()
        if (raison === "") {
            EcouteErreurs.afficherMessage(fiche, "Indiquez un motif d’annulation.", Ton.Alerte)
            return
        }
        EcouteErreurs.executer(fiche, rappel => Etat.paiements.annuler(raison, paiement.id, rappel),
                               "Paiement annulé. Les imputations ont été recalculées.", resultat => {
            if (!resultat.ok)
                return
        })
    }

    contentWidth: width
    contentHeight: colonne.implicitHeight + 2 * marge
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    ScrollBar.vertical: ScrollBar {}

    // Tabbing to an item out of view scrolls it into view.
    function _montrer(item: Item) {
        let dedans = false
        for (let i = item; i; i = i.parent) {
            if (i === fiche.contentItem) {
                dedans = true
                break
            }
        }
        if (!dedans)
            return
        const haut = item.mapToItem(fiche.contentItem, 0, 0).y
        const bas = haut + item.height
        if (haut - 16 < contentY)
            contentY = Math.max(0, haut - 16)
        else if (bas + 16 > contentY + height)
            contentY = Math.min(Math.max(0, contentHeight - height), bas + 16 - height)
    }

    Connections {
        target: fiche.Window.window
        function onActiveFocusItemChanged() {
            const item = fiche.Window.activeFocusItem
            if (item)
                fiche._montrer(item)
        }
    }

    ColumnLayout {
        id: colonne

        x: fiche.marge + Math.max(0, (fiche.width - 2 * fiche.marge - width) / 2)
        y: fiche.marge
        width: Math.min(1040, fiche.width - 2 * fiche.marge)
        spacing: 16

        SituationEleve {
            Layout.fillWidth: true
            visible: fiche.voitFinance
            detail: fiche.donnees
            devise: fiche.devise
        }
        SouscriptionsPanel {
            id: panneau

            Layout.fillWidth: true
            visible: fiche.voitFinance
            holder: fiche.holderSouscriptions
            inscriptionId: fiche.donnees.inscription.id
            peutModifier: fiche.voitFinance
            Component.onCompleted: {
                if (fiche.operationSouscription)
                    operation = fiche.operationSouscription
            }
        }
        EcheancierEleve {
            Layout.fillWidth: true
            visible: fiche.voitFinance
            echeances: fiche.donnees.echeancier
            devise: fiche.devise
        }
        InformationsEleve {
            Layout.fillWidth: true
            detail: fiche.donnees
        }
        HistoriquePaiements {
            Layout.fillWidth: true
            visible: fiche.voitFinance
            holder: fiche.voitFinance ? fiche.holderPaiements : null
            devise: fiche.devise
            peutAnnuler: fiche.droits ? fiche.droits.peutAnnulerPaiement === true : false
            onRecuDemande: p => Encaissement.telechargerRecu(fiche, p)
            onAnnulationDemandee: p => dialogueAnnulation.ouvrir(p)
        }
    }

    AnnulationPaiementDialog {
        id: dialogueAnnulation

        devise: fiche.devise
        onConfirme: (paiement, motif) => fiche.annuler(paiement, motif)
    }
}
