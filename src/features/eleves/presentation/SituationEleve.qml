import QtQuick
import Velaro

// The situation card of a student's file: the status badges, the key figures (tiles of 170) and
// the note on free payments.
AppCard {
    id: carte

    objectName: "_Situation"

    // An EleveDetail.
    property var detail
    property string devise

    readonly property var badges: FicheEleve.badges(detail, devise)

    // Without a title row the card's layout does not follow its content's height: given here.
    implicitHeight: contenuSituation.implicitHeight + 32

    // Anchored, not positioned: the figures' height follows the card's width.
    Item {
        id: contenuSituation

        implicitHeight: badges.height + 16 + grille.implicitHeight + 12 + note.implicitHeight

        Flow {
            id: badges

            objectName: "badgesSituation"
            width: parent.width
            spacing: 8

            Repeater {
                model: carte.badges.length
                onItemAdded: (index, item) => {
                    const badge = item as StatusBadge
                    badge.libelle = Qt.binding(() => carte.badges[index]?.libelle ?? "")
                    badge.ton = Qt.binding(() => carte.badges[index]?.ton ?? Ton.Neutre)
                    badge.icone = Qt.binding(() => carte.badges[index]?.icone ?? "")
                }

                StatusBadge {
                    objectName: "badgeSituation"
                }
            }
        }
        KpiGrid {
            id: grille

            objectName: "_Chiffres"
            y: badges.height + 16
            width: parent.width
            height: implicitHeight
            largeurMin: 170
            tuiles: FicheEleve.chiffres(carte.detail, carte.devise)
        }
        Texte {
            id: note

            y: grille.y + grille.implicitHeight + 12
            width: parent.width
            role: RoleTexte.BodySmall
            wrapMode: Text.WordWrap
            text: "Les versements sont libres\u202F: ils s’imputent automatiquement sur l’échéance impayée la plus ancienne."
        }
    }
}
