import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Velaro

// Buttons of the theme: radius 8, at least 44 high, labels keep their case.
// `variante`: "plein" (filled), "contour" (outlined) or "texte" (text button).
T.Button {
    id: control

    property string variante: "plein"
    // An icon of our own line set (Icone), or a Material Icons ligature (Symbole, 18).
    property string nomIcone: ""
    property string symbole: ""
    // While an action runs the button is disabled and shows a small progress indicator.
    property bool enCours: false
    property var couleurs: Theme.couleursPour(Material.theme)
    property color couleurFond: couleurs.primary
    property color couleurTexte: variante === "plein" ? couleurs.primaryForeground
                                                      : variante === "texte" ? couleurs.textButton : couleurs.primary
    // The outline of the "contour" variant.
    property color couleurBordure: couleurs.border

    readonly property bool _plein: variante === "plein"
    // Busy is not disabled-looking: the button keeps its colours while its action runs.
    readonly property color _encre: !enabled && !enCours ? Qt.rgba(couleurs.foreground.r, couleurs.foreground.g,
                                                         couleurs.foreground.b, 0.38) : couleurTexte

    enabled: !enCours
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    // Space is the template's own key; Enter activates a focused button too.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    leftPadding: variante === "plein" ? 24 : variante === "contour" ? 16 : 12
    rightPadding: leftPadding
    topPadding: 10
    bottomPadding: 10
    spacing: 8

    font.family: "Nunito"
    font.pixelSize: 14
    font.weight: variante === "plein" ? Font.Bold : Font.DemiBold
    font.capitalization: Font.MixedCase

    // No ids inside: the content item is created late (deferred). children[1] is the row.
    contentItem: Item {
        implicitWidth: children[1].implicitWidth
        implicitHeight: children[1].implicitHeight

        // While busy, a small progress circle in the label's colour instead of the label.
        BusyIndicator {
            visible: control.enCours
            width: 20
            height: 20
            padding: 0
            anchors.centerIn: parent
            running: control.enCours
            Material.accent: control._encre
        }

        Row {
            anchors.centerIn: parent
            spacing: control.spacing

            Symbole {
                visible: control.symbole !== "" && !control.enCours
                nom: control.symbole
                taille: 18
                couleur: control._encre
                anchors.verticalCenter: parent.verticalCenter
            }
            Icone {
                visible: control.nomIcone !== "" && !control.enCours
                nom: control.nomIcone
                couleur: control._encre
                width: 18
                height: 18
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                visible: control.text !== ""
                // Hidden, not removed, while busy: the button keeps its width.
                opacity: control.enCours ? 0 : 1
                text: control.text
                font: control.font
                color: control._encre
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 44
        radius: 8
        color: !control._plein ? "transparent"
                               : control.enabled || control.enCours ? control.couleurFond
                                                 : Qt.rgba(control.couleurs.foreground.r, control.couleurs.foreground.g,
                                                           control.couleurs.foreground.b, 0.12)
        border.width: control.variante === "contour" ? 1 : 0
        border.color: control.couleurBordure

        Rectangle {
            anchors.fill: parent
            radius: 8
            color: control._plein ? "#FFFFFF" : control.couleurTexte
            opacity: !control.enabled ? 0 : control.down ? 0.16 : control.hovered || control.visualFocus ? 0.08 : 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }

        // Keyboard focus: a ring in primary just outside the button.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: 11
            color: "transparent"
            border.width: 2
            border.color: control.couleurs.primary
            visible: control.visualFocus
        }

        Ripple {
            clipRadius: 8
            width: parent.width
            height: parent.height
            pressed: control.pressed
            anchor: control
            active: control.enabled && control.down
            color: control._plein ? Qt.rgba(1, 1, 1, 0.2) : Qt.rgba(control.couleurTexte.r, control.couleurTexte.g,
                                                                   control.couleurTexte.b, 0.14)
        }
    }
}
