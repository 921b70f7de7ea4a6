pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Velaro

// The step chips of a form in steps, 8 apart: the current step on primary at 12 % with a primary
// border and text, the others on the divider colour at 40 % with a divider border and muted text.
Flow {
    id: puces

    // The chips' labels, in order ("1. École", …).
    property var libelles: []
    // The current step's position.
    property int courante: 0
    property var couleurs: Theme.couleursPour(Material.theme)

    spacing: 8

    Repeater {
        model: puces.libelles

        delegate: Rectangle {
            id: puce

            required property string modelData
            required property int index
            readonly property bool active: index === puces.courante

            objectName: "puce" + index
            implicitWidth: libelle.implicitWidth + 24
            implicitHeight: 28
            radius: 14
            color: active ? Theme.voile(puces.couleurs.primary, 0.12) : Theme.voile(puces.couleurs.border, 0.40)
            border.width: 1
            border.color: active ? puces.couleurs.primary : puces.couleurs.border

            Texte {
                id: libelle

                anchors.centerIn: parent
                role: RoleTexte.LabelMedium
                couleurs: puces.couleurs
                font.weight: Font.Bold
                wrapMode: Text.NoWrap
                color: puce.active ? puces.couleurs.primary : puces.couleurs.muted
                text: puce.modelData
            }
        }
    }
}
