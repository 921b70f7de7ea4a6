import QtQuick

// Status colours moving linearly, colour by colour, over 200 ms to each new target.
// (A Behavior per colour would be simpler, but Behavior crashes inside a singleton in Qt 6.4.)
Item {
    id: couleurs

    required property var cible

    // Colours at the start and at the end of the current transition.
    property var _depuis
    property var _vers
    property real _t: 1

    readonly property color succes: _melange("succes")
    readonly property color alerte: _melange("alerte")
    readonly property color menuFond: _melange("menuFond")
    readonly property color menuTexteActif: _melange("menuTexteActif")
    readonly property color menuTexte: _melange("menuTexte")

    readonly property var _noms: ["succes", "alerte", "menuFond", "menuTexteActif", "menuTexte"]

    function _melange(nom: string): color {
        if (!_vers)
            return cible[nom]
        const a = _depuis[nom]
        const b = _vers[nom]
        const t = _t
        return Qt.rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t)
    }

    Component.onCompleted: {
        _depuis = cible
        _vers = cible
    }

    onCibleChanged: {
        if (!_vers)
            return
        const affichees = {}
        for (const nom of _noms)
            affichees[nom] = couleurs[nom]
        _depuis = affichees
        _vers = cible
        _t = 0
        transition.restart()
    }

    NumberAnimation {
        id: transition

        target: couleurs
        property: "_t"
        from: 0
        to: 1
        duration: 200
    }
}
