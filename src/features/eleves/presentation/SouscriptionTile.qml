import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Material
import Velaro

// One optional line: its label, the subtitle of its situation and the situation's button, replaced
// by a small progress indicator while its change runs.
Column {
    id: tuile

    objectName: "ligneSouscription"

    property bool premier: true
    // A SouscriptionEtat.
    property var etat: null
    property bool peutModifier: true
    property bool occupe: false

    signal agir()

    Rectangle {
        visible: !tuile.premier
        width: parent.width
        height: 1
        color: Theme.couleurs.border
    }

    RowLayout {
    width: parent.width
    spacing: 12

    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        spacing: 2

        Texte {
            objectName: "libelleSouscription"
            Layout.fillWidth: true
            role: RoleTexte.TitleSmall
            text: tuile.etat ? tuile.etat.libelle : ""
            elide: Text.ElideRight
        }
        Texte {
            objectName: "sousTitreSouscription"
            Layout.fillWidth: true
            role: RoleTexte.BodySmall
            text: tuile.etat ? tuile.etat.sousTitre : ""
            elide: Text.ElideRight
        }
    }
    BusyIndicator {
        objectName: "occupeSouscription"
        visible: tuile.occupe
        running: visible
        Layout.preferredWidth: 28
        Layout.preferredHeight: 28
        padding: 0
    }
    BoutonContour {
        objectName: "boutonSouscription"
        visible: tuile.peutModifier && !tuile.occupe
        text: tuile.etat ? tuile.etat.libelleBouton : ""
        onClicked: tuile.agir()
    }
}
}
