import QtQuick
import QtQuick.Controls.Material
import Velaro

// The pager under the list, at the end of the line: "21–40 sur 45", then the previous and next
// page buttons, each enabled only when that page exists.
Row {
    id: pager

    // An EleveListResult.
    required property var resultat
    property var couleurs: Theme.couleursPour(Material.theme)
    readonly property var etat: Etat.listeEleves.pagination(resultat)

    spacing: 4

    Texte {
        objectName: "textePagination"
        anchors.verticalCenter: parent.verticalCenter
        rightPadding: 8
        role: RoleTexte.BodyMedium
        couleurs: pager.couleurs
        wrapMode: Text.NoWrap
        text: pager.etat.texte
    }
    BoutonIcone {
        objectName: "pagePrecedente"
        nomIcone: "chevron_left"
        infobulle: "Page précédente"
        couleur: pager.couleurs.foreground
        enabled: pager.etat.precedent
        onClicked: Etat.listeEleves.allerA(pager.resultat.page - 1)
    }
    BoutonIcone {
        objectName: "pageSuivante"
        nomIcone: "chevron_right"
        infobulle: "Page suivante"
        couleur: pager.couleurs.foreground
        enabled: pager.etat.suivant
        onClicked: Etat.listeEleves.allerA(pager.resultat.page + 1)
    }
}
