import QtQuick
import QtQuick.Controls
import Velaro

// The top bar's sync state: a text button with the state's icon and label in its colour. A press
// opens the conflicts screen when there are conflicts, and starts a sync otherwise.
AbstractButton {
    id: badge

    objectName: "syncStatusBadge"

    // Shows nothing (zero size) when the offline machinery is off.
    property bool actif: Etat.offlineEnabledProvider

    readonly property EtatBadgeSync etat: EtatBadgeSync {
        source: Etat.syncSnapshotProvider
    }
    readonly property color couleur: etat.ton === EtatBadgeSync.Succes ? Theme.statuts.succes
                                   : etat.ton === EtatBadgeSync.Alerte ? Theme.statuts.alerte
                                   : etat.ton === EtatBadgeSync.Erreur ? Theme.couleurs.error
                                   : Theme.couleurs.textButton

    visible: actif
    implicitWidth: actif ? implicitContentWidth + leftPadding + rightPadding : 0
    implicitHeight: actif ? Math.max(36, implicitContentHeight + topPadding + bottomPadding) : 0
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    text: etat.libelle

    Accessible.role: Accessible.Button
    Accessible.name: etat.libelle

    onClicked: {
        const chemin = etat.activer()
        if (chemin !== "")
            AppRouter.go(chemin)
    }

    background: Rectangle {
        radius: 8
        color: badge.couleur
        opacity: badge.down ? 0.16 : badge.hovered || badge.visualFocus ? 0.08 : 0
    }

    // No ids inside: the content item is created late (deferred).
    contentItem: Row {
        spacing: 6

        Symbole {
            anchors.verticalCenter: parent.verticalCenter
            nom: badge.etat.icone
            taille: 18
            couleur: badge.couleur
        }
        Texte {
            objectName: "libelleSync"
            anchors.verticalCenter: parent.verticalCenter
            role: RoleTexte.LabelMedium
            text: badge.etat.libelle
            color: badge.couleur
            wrapMode: Text.NoWrap
        }
    }
}
