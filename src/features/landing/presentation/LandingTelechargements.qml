import QtQuick
import QtQuick.Controls.Material
import Velaro

// The three desktop builds, centred, at most 880 wide.
Item {
    id: section

    // Address of the chosen build, "" when there is none.
    signal telecharger(string adresse)

    // The palette of the enclosing public (light) screen.
    readonly property var couleurs: Theme.couleursPour(Material.theme)

    implicitHeight: contenu.implicitHeight + 8 + 48

    Column {
        id: contenu

        y: 8
        width: Math.min(section.width - 48, 880)
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 0

        Texte {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            role: RoleTexte.HeadlineMedium
            text: "Sur votre ordinateur"
            couleurs: section.couleurs
            color: section.couleurs.primary
        }

        Item {
            width: 1
            height: 8
        }

        Texte {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            role: RoleTexte.BodyLarge
            text: "Même compte que sur le web. Choisissez votre système."
            couleurs: section.couleurs
            color: section.couleurs.muted
        }

        Item {
            width: 1
            height: 24
        }

        Flow {
            id: tuiles

            // As many 240-wide tiles per line as fit, the lines centred.
            readonly property int _parLigne: Math.max(1, Math.min(3, Math.floor((contenu.width + spacing) / (240 + spacing))))

            width: _parLigne * 240 + (_parLigne - 1) * spacing
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 16

            LandingDlTile {
                objectName: "tuileWindows"
                titre: "Windows"
                fichier: Env.fichierWindows
                nomIcone: "ordinateur"
                onClicked: section.telecharger(Env.downloadWindows)
            }
            LandingDlTile {
                objectName: "tuileMacos"
                titre: "macOS"
                fichier: Env.fichierMacos
                nomIcone: "portable"
                onClicked: section.telecharger(Env.downloadMacos)
            }
            LandingDlTile {
                objectName: "tuileLinux"
                titre: "Linux"
                fichier: Env.fichierLinux
                nomIcone: "terminal"
                onClicked: section.telecharger(Env.downloadLinux)
            }
        }
    }
}
