import QtQuick
import Velaro

// The head of a page: the title (headline small) and 4 below it the subtitle (body small), then
// the page's actions. In a compact window the actions wrap 12 below the titles; otherwise they
// sit at the right of the titles, 16 away, wrapping when the row is short of room.
Item {
    id: entete

    property string titre
    property string sousTitre
    // The page's action controls (buttons…), in order; spacing 8 in both directions.
    property list<Item> actions
    property bool compact: Theme.estCompact

    readonly property bool _avecActions: actions.length > 0
    // The actions on one line, and the widest of them.
    readonly property real _largeurUneLigne: {
        let total = 0
        for (let i = 0; i < actions.length; ++i)
            total += actions[i].implicitWidth + (i > 0 ? flux.spacing : 0)
        return total
    }
    readonly property real _largeurPlusGrande: {
        let max = 0
        for (let i = 0; i < actions.length; ++i)
            max = Math.max(max, actions[i].implicitWidth)
        return max
    }

    implicitWidth: compact || !_avecActions ? Math.max(colonne.implicitWidth, _largeurPlusGrande)
                                            : colonne.implicitWidth + 16 + _largeurUneLigne
    implicitHeight: !_avecActions ? colonne.height
                  : compact ? colonne.height + 12 + flux.height
                  : Math.max(colonne.height, flux.height)

    Column {
        id: colonne

        y: entete.compact || !entete._avecActions ? 0 : Math.max(0, (flux.height - height) / 2)
        width: entete.compact || !entete._avecActions ? entete.width : Math.max(0, entete.width - 16 - flux.width)
        spacing: 4

        Texte {
            objectName: "titrePage"
            width: parent.width
            role: RoleTexte.HeadlineSmall
            // Titles may hold record texts (a class's name): never read as markup.
            textFormat: Text.PlainText
            text: entete.titre
        }
        Texte {
            objectName: "sousTitrePage"
            width: parent.width
            role: RoleTexte.BodySmall
            textFormat: Text.PlainText
            text: entete.sousTitre
            visible: text !== ""
        }
    }

    Flow {
        id: flux

        objectName: "actionsPage"
        visible: entete._avecActions
        x: entete.compact ? 0 : entete.width - width
        y: entete.compact ? colonne.height + 12 : Math.max(0, (colonne.height - height) / 2)
        // Wide: the actions take their one-line width, leaving the titles at least 40 %.
        width: entete.compact ? entete.width
                              : Math.min(entete._largeurUneLigne, Math.max(entete._largeurPlusGrande, entete.width * 0.6 - 16))
        spacing: 8
    }

    function _placerActions() {
        for (let i = 0; i < actions.length; ++i)
            actions[i].parent = flux
    }

    onActionsChanged: _placerActions()
    Component.onCompleted: _placerActions()
}
