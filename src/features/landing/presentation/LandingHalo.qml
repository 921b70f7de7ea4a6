import QtQuick
import QtQuick.Shapes
import Velaro

// A soft navy tint behind the sample receipt, spanning the whole content so that it never stops
// at a section's edge. The home page loads it after its first frame (QtQuick.Shapes costs a
// noticeable part of the start-up), and it fades in.
Shape {
    id: halo

    property bool large: false
    property real largeurVue: 0
    property real hauteurVue: 0

    opacity: 0
    Component.onCompleted: opacity = 1

    Behavior on opacity {
        NumberAnimation { duration: 220 }
    }

    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillGradient: RadialGradient {
            centerX: halo.large ? halo.largeurVue * 0.74 : halo.largeurVue * 0.5
            centerY: halo.large ? halo.hauteurVue * 0.48 : halo.hauteurVue * 0.74
            centerRadius: Math.max(halo.largeurVue, halo.hauteurVue) * 0.45
            focalX: centerX
            focalY: centerY
            GradientStop { position: 0; color: AppTheme.vitrine.halo }
            GradientStop {
                position: 1
                color: Qt.rgba(AppTheme.vitrine.halo.r, AppTheme.vitrine.halo.g, AppTheme.vitrine.halo.b, 0)
            }
        }
        startX: 0
        startY: 0
        PathLine { x: halo.width; y: 0 }
        PathLine { x: halo.width; y: halo.height }
        PathLine { x: 0; y: halo.height }
        PathLine { x: 0; y: 0 }
    }
}
