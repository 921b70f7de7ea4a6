import QtQuick
import QtQuick.Layouts
import Velaro

// A student's file ("/eleves/<id>"): the top bar and its actions, then the file through AsyncView.
// Ctrl+E collects a payment for the student; Escape or Alt+Left goes back to the list.
Item {
    id: page

    objectName: "EleveDetailPage"

    property string eleveId: AppRouter.parametre
    property var droits: Etat.droits

    property EleveDetailProvider holderDetail: null

    readonly property var detail: holderDetail && holderDetail.hasData ? holderDetail.data : null

    Component.onCompleted: holderDetail = Etat.eleveDetailProvider.watch(eleveId)
    Component.onDestruction: Etat.eleveDetailProvider.unwatch(eleveId)

    function retour() {
        AppRouter.go("/eleves")
    }

    function recharger() {
        Etat.eleveDetailProvider.invalidate(eleveId)
    }

    function encaisser() {
        if (!detail || !barre.peutEncaisser)
            return
        Encaissement.encaisserPour(page, detail, () => {})
    }

    function modifier() {
        FormulaireEleve.ouvrir(page, detail.eleve, resultat => {
            if (resultat)
                page.recharger()
        })
    }

    function sortirAnnee() {
        const id = eleveId
        EcouteErreurs.executer(page, rappel => Etat.eleves.sortirAnnee(id, rappel), "", resultat => {
            if (!resultat.ok)
                return
            AppRouter.go("/eleves")
        })
    }

    function supprimer() {
        const id = eleveId
        EcouteErreurs.executer(page, rappel => Etat.eleves.supprimer(id, rappel), "", resultat => {
            if (!resultat.ok)
                return
            AppRouter.go("/eleves")
        })
    }

    Shortcut {
        sequence: "Ctrl+E"
        enabled: barre.peutEncaisser
        onActivated: page.encaisser()
    }
    Shortcut {
        sequences: ["Esc", "Alt+Left"]
        onActivated: page.retour()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        BarreFicheEleve {
            id: barre

            Layout.fillWidth: true
            Layout.margins: Theme.estCompact ? 16 : 24
            Layout.bottomMargin: 0
            titre: page.detail ? page.detail.eleve.nomComplet : "Fiche élève"
            avecDetail: page.detail !== null
            droits: page.droits
            onRetour: page.retour()
            onModifier: page.modifier()
            onSortirAnnee: confirmationSortie.open()
            onSupprimer: confirmationSuppression.open()
            onEncaisser: page.encaisser()
        }

        AsyncView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            holder: page.holderDetail
            vue: Component {
                FicheEleveContenu {}
            }
        }
    }

    ConfirmationFiche {
        id: confirmationSortie

        objectName: "confirmationSortie"
        titre: "Sortir de l’année\u202F?"
        texte: "L’élève quittera la liste active et apparaîtra dans Anciens élèves."
        libelleOui: "Sortir"
        onOui: page.sortirAnnee()
    }
    ConfirmationFiche {
        id: confirmationSuppression

        objectName: "confirmationSuppression"
        titre: "Supprimer définitivement\u202F?"
        texte: "Action irréversible (Admin / Gérant)."
        libelleOui: "Supprimer"
        danger: true
        onOui: page.supprimer()
    }
}
