import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velaro

// The file's top bar: back to the list, the student's name, and the actions the role allows once
// the detail is known ("Modifier", "Sortir année", "Supprimer", "Encaisser").
GridLayout {
    id: barre

    objectName: "BarreFicheEleve"

    property string titre: "Fiche élève"
    // Whether the detail has a value (loaded, or kept while reloading).
    property bool avecDetail: false
    // { voitFinance, peutEcrire, peutGererEffectifs, peutAnnulerPaiement }.
    property var droits: null
    property bool compact: Theme.estCompact

    readonly property bool peutModifier: avecDetail && droits !== null && droits.peutEcrire === true
    readonly property bool peutGerer: avecDetail && droits !== null && droits.peutGererEffectifs === true
    readonly property bool peutEncaisser: avecDetail && droits !== null && droits.voitFinance === true

    signal retour()
    signal modifier()
    signal sortirAnnee()
    signal supprimer()
    signal encaisser()

    columns: compact ? 1 : 2
    columnSpacing: 16
    rowSpacing: 12

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        BoutonIcone {
            objectName: "retourListe"
            nomIcone: "arrow_back"
            infobulle: "Retour à la liste"
            onClicked: barre.retour()
        }
        Texte {
            objectName: "titreFiche"
            Layout.fillWidth: true
            role: RoleTexte.HeadlineSmall
            textFormat: Text.PlainText
            elide: Text.ElideRight
            text: barre.titre
        }
    }

    Flow {
        objectName: "actionsFiche"
        Layout.fillWidth: barre.compact
        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
        spacing: 8

        BoutonTexte {
            objectName: "boutonModifier"
            visible: barre.peutModifier
            symbole: "edit"
            text: "Modifier"
            onClicked: barre.modifier()
        }
        BoutonTexte {
            objectName: "boutonSortir"
            visible: barre.peutGerer
            text: "Sortir année"
            onClicked: barre.sortirAnnee()
        }
        BoutonTexte {
            objectName: "boutonSupprimer"
            visible: barre.peutGerer
            text: "Supprimer"
            couleurTexte: Theme.couleurs.error
            onClicked: barre.supprimer()
        }
        BoutonPlein {
            objectName: "boutonEncaisser"
            visible: barre.peutEncaisser
            symbole: "payments"
            text: "Encaisser"
            ToolTip.visible: hovered || visualFocus
            ToolTip.delay: 500
            ToolTip.text: "Encaisser (Ctrl+E)"
            onClicked: barre.encaisser()
        }
    }
}
