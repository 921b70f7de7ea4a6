import QtQuick

// A palette whose colours move linearly over 200 ms to each new target.
// (A Behavior per colour would be simpler, but Behavior crashes inside a singleton in Qt 6.4.)
Item {
    id: couleurs

    required property var cible

    // Colours at the start and at the end of the current transition.
    property var _depuis
    property var _vers
    property real _t: 1

    readonly property bool sombre: cible.sombre
    readonly property color graine: cible.graine
    readonly property color primaryForeground: cible.primaryForeground
    readonly property color primary: _melange("primary")
    readonly property color secondary: _melange("secondary")
    readonly property color error: _melange("error")
    readonly property color surface: _melange("surface")
    readonly property color foreground: _melange("foreground")
    readonly property color background: _melange("background")
    readonly property color border: _melange("border")
    readonly property color muted: _melange("muted")
    readonly property color inputFill: _melange("inputFill")
    readonly property color textButton: _melange("textButton")
    readonly property color tooltip: _melange("tooltip")
    readonly property color voile: _melange("voile")

    readonly property var _noms: ["primary", "secondary", "error", "surface", "foreground", "background", "border", "muted", "inputFill", "textButton", "tooltip", "voile"]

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
