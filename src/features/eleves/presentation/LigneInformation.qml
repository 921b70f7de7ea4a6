import QtQuick
import QtQuick.Layouts
import Velaro

// A label (a column of 170) and its value, on the information card.
RowLayout {
    id: ligne

    property string libelle
    property string valeur

    objectName: "ligneInformation"
    spacing: 0

    Texte {
        objectName: "libelleInformation"
        Layout.preferredWidth: 170
        Layout.alignment: Qt.AlignTop
        role: RoleTexte.BodySmall
        text: ligne.libelle
    }
    Texte {
        objectName: "valeurInformation"
        Layout.fillWidth: true
        role: RoleTexte.BodyMedium
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: ligne.valeur
    }
}
