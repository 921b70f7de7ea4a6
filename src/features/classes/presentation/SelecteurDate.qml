import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// A month calendar under its button, from January 2020 to January 2100: the arrows change month,
// a click on a day answers choisie("yyyy-MM-dd") and closes; Escape closes without a choice.
Popup {
    id: selecteur

    property int annee: 2026
    property int mois: 0
    property var couleurs: Theme.couleursPour(Material.theme)

    signal choisie(string date)

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 12

    // texte: the current date, yyyy-MM-dd.
    function ouvrir(texte: string) {
        const p = texte.split("-")
        const a = parseInt(p[0])
        const m = parseInt(p[1])
        annee = isNaN(a) ? new Date().getFullYear() : Math.min(2099, Math.max(2020, a))
        mois = isNaN(m) ? new Date().getMonth() : Math.min(11, Math.max(0, m - 1))
        open()
    }

    function _decaler(n: int) {
        const total = annee * 12 + mois + n
        if (total < 2020 * 12 || total > 2099 * 12 + 11)
            return
        annee = Math.floor(total / 12)
        mois = total % 12
    }

    function _deuxChiffres(n: int): string {
        return n < 10 ? "0" + n : "" + n
    }

    ColumnLayout {
        spacing: 4

        RowLayout {
            Layout.fillWidth: true

            ToolButton {
                Accessible.name: "Mois précédent"
                contentItem: Symbole {
                    nom: "chevron_left"
                    taille: 20
                    couleur: selecteur.couleurs.foreground
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: selecteur._decaler(-1)
            }
            Texte {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                role: RoleTexte.TitleSmall
                couleurs: selecteur.couleurs
                text: grille.title
            }
            ToolButton {
                Accessible.name: "Mois suivant"
                contentItem: Symbole {
                    nom: "chevron_right"
                    taille: 20
                    couleur: selecteur.couleurs.foreground
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: selecteur._decaler(1)
            }
        }
        DayOfWeekRow {
            Layout.fillWidth: true
        }
        MonthGrid {
            id: grille

            Layout.fillWidth: true
            Layout.preferredWidth: 280
            month: selecteur.mois
            year: selecteur.annee
            onClicked: date => {
                selecteur.choisie(date.getFullYear() + "-" + selecteur._deuxChiffres(date.getMonth() + 1) + "-"
                                  + selecteur._deuxChiffres(date.getDate()))
                selecteur.close()
            }
        }
    }
}
