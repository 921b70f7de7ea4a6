import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Material
import Velaro

// The floating message bar at the foot of a screen. One bar shows one message at a time: a new
// message replaces the one shown. Its background is the tone's colour for Ton.Succes, Ton.Danger
// and Ton.Alerte, the tooltip colour for the others; with an action (a labelled button) it stays
// until the action runs or `masquer()` is called, without one it hides itself after `duree`.
// Screens reach the window's bar through EcouteErreurs.afficherMessage.
Rectangle {
    id: barre

    // What is shown ("" while hidden).
    readonly property string message: _message
    readonly property int ton: _ton
    readonly property string libelleAction: _libelleAction
    readonly property bool affichee: _message !== ""

    // How long a message without an action stays.
    property int duree: Theme.dureeMessage
    property var couleurs: Theme.couleursPour(Material.theme)
    property var statuts: Theme.statutsPour(Material.theme)

    property string _message: ""
    property int _ton: Ton.Neutre
    property string _libelleAction: ""
    // { lancer: function }: a function stored in a property would become a binding.
    property var _action: null

    function afficher(texte: string, ton: int, libelleAction: string, action: var) {
        _message = texte
        _ton = ton
        _libelleAction = action ? libelleAction : ""
        _action = action ? { lancer: action } : null
        if (_action)
            delai.stop()
        else
            delai.restart()
    }

    function masquer() {
        delai.stop()
        _message = ""
        _libelleAction = ""
        _action = null
    }

    function _agir() {
        const action = _action
        masquer()
        action.lancer()
    }

    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: affichee ? 24 : 8
    width: Math.min(parent.width - 32, Math.max(contenu.implicitWidth + 32, 320))
    height: contenu.implicitHeight + contenu.anchors.topMargin + contenu.anchors.bottomMargin
    radius: 8
    color: ton === Ton.Succes ? statuts.succes
         : ton === Ton.Danger ? couleurs.error
         : ton === Ton.Alerte ? statuts.alerte
         : couleurs.tooltip
    opacity: affichee ? 1 : 0
    visible: opacity > 0
    z: 1

    Behavior on opacity { NumberAnimation { duration: 180 } }
    Behavior on anchors.bottomMargin { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

    Timer {
        id: delai

        interval: barre.duree
        onTriggered: barre.masquer()
    }

    RowLayout {
        id: contenu

        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: barre.libelleAction !== "" ? 8 : 16
        // The action button is 44 high: around it the bar keeps a thin margin.
        anchors.topMargin: barre.libelleAction !== "" ? 4 : 14
        anchors.bottomMargin: anchors.topMargin
        spacing: 8

        Texte {
            objectName: "texteMessage"
            Layout.fillWidth: true
            role: RoleTexte.BodyMedium
            verticalAlignment: Text.AlignVCenter
            text: barre.message
            color: AppTheme.texteSur(barre.color)
        }

        BoutonTexte {
            objectName: "actionMessage"
            visible: barre.libelleAction !== ""
            text: barre.libelleAction
            couleurTexte: AppTheme.texteSur(barre.color)
            onClicked: barre._agir()
        }
    }
}
