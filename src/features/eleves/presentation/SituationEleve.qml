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

    Flow {
        objectName: "badgesSituation"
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
    Item {
        height: 16
    }
    KpiGrid {
        objectName: "_Chiffres"
        largeurMin: 170
        tuiles: FicheEleve.chiffres(carte.detail, carte.devise)
    }
    Item {
        height: 12
    }
    Texte {
        role: RoleTexte.BodySmall
        wrapMode: Text.WordWrap
        text: "Les versements sont libres : ils s'imputent automatiquement sur l'échéance impayée la plus ancienne."
    }
}
