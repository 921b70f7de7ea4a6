import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.Material
import Velaro

// One row of a dashboard card: an optional leading item (`debut`), the title and its subtitle,
// an optional amount in a tone, then optional trailing items (`fin`). With `cible` the
// whole row opens that route (click, Enter or Space) and takes the keyboard focus.
T.AbstractButton {
    id: ligne

    property string titre
    property string sousTitre
    property string montant
    property int ton: Ton.Neutre
    // The route opened by the row; none when empty.
    property string cible
    property alias debut: emplacementDebut.data
    property alias fin: emplacementFin.data

    property var couleurs: Theme.couleursPour(Material.theme)
    readonly property bool actif: cible !== ""

    function _activer() {
        if (actif)
            AppRouter.go(cible)
    }

    implicitHeight: Math.max(56, rangee.implicitHeight + topPadding + bottomPadding)
    topPadding: 8
    bottomPadding: 8
    leftPadding: 8
    rightPadding: 8
    hoverEnabled: actif
    focusPolicy: actif ? Qt.StrongFocus : Qt.NoFocus
    Accessible.name: titre + ", " + sousTitre + (montant !== "" ? ", " + montant : "")

    onClicked: _activer()
    // Space is the template's own key; Enter opens the row too.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: 8
        color: !ligne.actif ? "transparent"
                            : Theme.voile(ligne.couleurs.primary, ligne.down ? 0.10 : ligne.hovered ? 0.05 : 0)
        border.width: ligne.visualFocus ? 2 : 0
        border.color: ligne.couleurs.primary
    }

    // A plain child, not the content item: that one is created late and cannot hold ids.
    RowLayout {
        id: rangee

        anchors.fill: parent
        anchors.leftMargin: ligne.leftPadding
        anchors.rightMargin: ligne.rightPadding
        anchors.topMargin: ligne.topPadding
        anchors.bottomMargin: ligne.bottomPadding
        spacing: 12

        Row {
            id: emplacementDebut

            Layout.alignment: Qt.AlignVCenter
            visible: children.length > 0
        }
        Column {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            Texte {
                objectName: "titreLigne"
                width: parent.width
                role: RoleTexte.TitleSmall
                couleurs: ligne.couleurs
                text: ligne.titre
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
            Texte {
                objectName: "sousTitreLigne"
                width: parent.width
                visible: ligne.sousTitre !== ""
                role: RoleTexte.BodySmall
                couleurs: ligne.couleurs
                text: ligne.sousTitre
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
        }
        MoneyText {
            objectName: "montantLigne"
            Layout.alignment: Qt.AlignVCenter
            visible: ligne.montant !== ""
            couleurs: ligne.couleurs
            texte: ligne.montant
            ton: ligne.ton
        }
        Row {
            id: emplacementFin

            Layout.alignment: Qt.AlignVCenter
            visible: children.length > 0
        }
    }
}
