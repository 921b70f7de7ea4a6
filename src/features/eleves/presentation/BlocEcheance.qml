import QtQuick
import Velaro

// An instalment line of the schedule card, under a divider unless it is the first.
Column {
    id: bloc

    property bool premier: true
    // An EcheanceSituation.
    property var echeance: null
    property string devise

    spacing: 12

    Rectangle {
        visible: !bloc.premier
        width: parent.width
        height: 1
        color: Theme.couleurs.border
    }
    LigneEcheance {
        width: parent.width
        visible: bloc.echeance !== null
        echeance: bloc.echeance
        devise: bloc.devise
    }
}
