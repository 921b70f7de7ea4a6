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
    readonly property color graphiqueA: _melange("graphiqueA")
    readonly property color graphiqueB: _melange("graphiqueB")
    readonly property color graphiqueGrille: _melange("graphiqueGrille")

    readonly property var _noms: ["succes", "alerte", "menuFond", "menuTexteActif", "menuTexte", "graphiqueA",
        "graphiqueB", "graphiqueGrille"]

    function _melange(nom: string): color {
        if (!_vers)
            return cible[nom]
        const a = _depuis[nom]
        const b = _vers[nom]
        const t = _t
        return Qt.rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t)
    }

    // Plain copies of the colours: a value read off `cible` would keep following it, and
    // the transition would then start from the new colours.
    function _instantane(source: var): var {
        const copie = {}
        for (const nom of _noms) {
            const c = source[nom]
            copie[nom] = Qt.rgba(c.r, c.g, c.b, c.a)
        }
        return copie
    }

    Component.onCompleted: {
        _depuis = _instantane(cible)
        _vers = _depuis
    }

    onCibleChanged: {
        if (!_vers)
            return
        _depuis = _instantane(couleurs)
        _vers = _instantane(cible)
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
