import QtQuick
import Velaro

// The payment history card: two placeholder rows while the first load runs, the error panel with
// its retry, a hint when there is no payment, else one row per payment with its receipt and, for
// the roles that may, the cancellation of a valid payment. A reload keeps the rows shown.
AppCard {
    id: carte

    objectName: "_Historique"
    titre: "Historique des paiements"

    // The enrolment's history holder (a list of Paiement).
    property AsyncHolder holder: null
    property string devise
    property bool peutAnnuler: false

    readonly property var _paiements: holder && holder.hasData ? holder.data : []
    readonly property string _etat: !holder ? "chargement"
                                  : holder.hasData ? (_paiements.length === 0 ? "vide" : "donnees")
                                  : holder.hasError && !holder.loading ? "erreur" : "chargement"

    signal recuDemande(var paiement)
    signal annulationDemandee(var paiement)

    SkeletonList {
        objectName: "chargementHistorique"
        visible: carte._etat === "chargement"
        height: visible ? implicitHeight : 0
        lignes: 2
    }
    ErrorState {
        objectName: "erreurHistorique"
        visible: carte._etat === "erreur"
        height: visible ? implicitHeight : 0
        message: visible ? carte.holder.error : ""
        onReessayer: carte.holder.invalidate()
    }
    Texte {
        objectName: "videHistorique"
        visible: carte._etat === "vide"
        role: RoleTexte.BodySmall
        wrapMode: Text.WordWrap
        text: "Aucun versement pour l’instant. Utilisez «\u202FEncaisser\u202F» pour commencer."
    }
    Column {
        id: liste

        visible: carte._etat === "donnees"
        spacing: 4

        Repeater {
            model: carte._paiements.length

            onItemAdded: (index, item) => {
                const ligne = item as LignePaiement
                ligne.width = Qt.binding(() => liste.width)
                ligne.paiement = Qt.binding(() => carte._paiements[index] ?? null)
                ligne.devise = Qt.binding(() => carte.devise)
                ligne.peutAnnuler = Qt.binding(() => carte.peutAnnuler)
                ligne.recu.connect(() => carte.recuDemande(ligne.paiement))
                ligne.annulation.connect(() => carte.annulationDemandee(ligne.paiement))
            }

            LignePaiement {}
        }
    }
}
