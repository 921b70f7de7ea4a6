import QtQuick

// Line icons of our own, drawn on a 24 × 24 grid with round strokes.
Canvas {
    id: icone

    property string nom
    property color couleur: "#011F56"
    property real epaisseur: 1.8

    readonly property var _traces: ({
            "ecole": ["M2 10 L12 4 L22 10", "M4 9.5 V20 H20 V9.5", "M10 20 V15.5 H14 V20",
                "M6.5 12.5 H8.5 V14.5 H6.5 Z", "M15.5 12.5 H17.5 V14.5 H15.5 Z", "M1.5 20 H22.5",
                "M12 7.2 V9.4"],
            "ordinateur": ["M3.5 4.5 H20.5 Q21.5 4.5 21.5 5.5 V15 Q21.5 16 20.5 16 H3.5 Q2.5 16 2.5 15 V5.5 Q2.5 4.5 3.5 4.5 Z",
                "M12 16 V20", "M8 20 H16"],
            "portable": ["M5.5 5 H18.5 Q19.5 5 19.5 6 V15 H4.5 V6 Q4.5 5 5.5 5 Z",
                "M2 18 L4.5 15 H19.5 L22 18 Q22 19 21 19 H3 Q2 19 2 18 Z"],
            "terminal": ["M4 4 H20 Q21 4 21 5 V19 Q21 20 20 20 H4 Q3 20 3 19 V5 Q3 4 4 4 Z",
                "M7 9 L10 12 L7 15", "M12.5 15 H17"],
            "telecharger": ["M12 3.5 V14.5", "M7.5 10 L12 14.5 L16.5 10", "M4.5 16.5 V19 Q4.5 20 5.5 20 H18.5 Q19.5 20 19.5 19 V16.5"],
            "fleche": ["M5 12 H19", "M13 6 L19 12 L13 18"],
            "maison": ["M3 11 L12 3.5 L21 11", "M5.5 9 V20 H18.5 V9", "M10 20 V14 H14 V20"]
        })

    implicitWidth: 24
    implicitHeight: 24
    antialiasing: true

    onNomChanged: requestPaint()
    onCouleurChanged: requestPaint()
    onEpaisseurChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const traces = icone._traces[icone.nom]
        if (!traces || width <= 0 || height <= 0)
            return
        ctx.scale(width / 24, height / 24)
        ctx.strokeStyle = icone.couleur
        ctx.lineWidth = icone.epaisseur
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        for (const trace of traces) {
            ctx.beginPath()
            ctx.path = trace
            ctx.stroke()
        }
    }
}
