import QtQuick
import Velaro

// The schedule card: one line per instalment, in the received order, with dividers between them.
AppCard {
    id: carte

    objectName: "_Echeancier"
    titre: "Échéancier"

    // A list of EcheanceSituation.
    property var echeances: []
    property string devise

    Texte {
        visible: carte.echeances.length === 0
        role: RoleTexte.BodySmall
        wrapMode: Text.WordWrap
        text: "Aucun barème configuré pour cette classe."
    }

    Column {
        id: liste

        spacing: 12

        Repeater {
            model: carte.echeances.length

            onItemAdded: (index, item) => {
                const bloc = item as BlocEcheance
                bloc.width = Qt.binding(() => liste.width)
                bloc.premier = index === 0
                bloc.echeance = Qt.binding(() => carte.echeances[index])
                bloc.devise = Qt.binding(() => carte.devise)
            }

            BlocEcheance {}
        }
    }
}
