pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// The program's one date picker: a month calendar in the middle of the window, from `dateMin` to
// `dateMax` (by default 1 January 2020 to 31 December 2099), opened at a date: arrows move the day,
// Page Up / Page Down the month, Enter or a click picks (choisie("yyyy-MM-dd")), Escape keeps the date.
Popup {
    id: popup

    objectName: "calendrier"
    property date dateMin: new Date(2020, 0, 1)
    property date dateMax: new Date(2099, 11, 31)
    property var couleurs: Theme.couleursPour(Material.theme)
    // The day the keys move; the month shown is its month.
    property date curseur: new Date()

    signal choisie(string date)

    function _deuxChiffres(n: int): string {
        return n < 10 ? "0" + n : "" + n
    }
    function _borner(d: date): date {
        return d < dateMin ? dateMin : d > dateMax ? dateMax : d
    }
    // iso: the date to start from, "yyyy-MM-dd"; today when it is not one.
    function ouvrir(iso: string) {
        const p = iso.split("-")
        const d = p.length === 3 ? new Date(Number(p[0]), Number(p[1]) - 1, Number(p[2])) : new Date()
        curseur = _borner(isNaN(d.getTime()) ? new Date() : d)
        open()
    }
    function deplacer(jours: int, mois: int) {
        const d = new Date(curseur.getFullYear(), curseur.getMonth() + mois, curseur.getDate() + jours)
        curseur = _borner(d)
    }
    function choisir(d: date) {
        choisie(d.getFullYear() + "-" + _deuxChiffres(d.getMonth() + 1) + "-" + _deuxChiffres(d.getDate()))
        close()
    }

    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 320
    modal: true
    focus: true
    padding: 12
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        radius: 16
        color: popup.couleurs.surface
        border.width: 1
        border.color: popup.couleurs.border
    }

    // The popup's one content item: the popup takes its implicit size.
    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        focus: true
        Keys.onLeftPressed: popup.deplacer(-1, 0)
        Keys.onRightPressed: popup.deplacer(1, 0)
        Keys.onUpPressed: popup.deplacer(-7, 0)
        Keys.onDownPressed: popup.deplacer(7, 0)
        Keys.onPressed: evenement => {
            if (evenement.key === Qt.Key_PageUp) {
                popup.deplacer(0, -1)
                evenement.accepted = true
            } else if (evenement.key === Qt.Key_PageDown) {
                popup.deplacer(0, 1)
                evenement.accepted = true
            }
        }
        Keys.onReturnPressed: popup.choisir(popup.curseur)
        Keys.onEnterPressed: popup.choisir(popup.curseur)

        RowLayout {
            Layout.fillWidth: true

            BoutonIcone {
                objectName: "moisPrecedent"
                nomIcone: "chevron_left"
                infobulle: "Mois précédent"
                couleur: popup.couleurs.foreground
                focusPolicy: Qt.NoFocus
                onClicked: popup.deplacer(0, -1)
            }
            Texte {
                objectName: "titreMois"
                role: RoleTexte.TitleMedium
                couleurs: popup.couleurs
                horizontalAlignment: Text.AlignHCenter
                text: Qt.locale("fr_FR").standaloneMonthName(popup.curseur.getMonth()) + " "
                      + popup.curseur.getFullYear()
                Layout.fillWidth: true
            }
            BoutonIcone {
                objectName: "moisSuivant"
                nomIcone: "chevron_right"
                infobulle: "Mois suivant"
                couleur: popup.couleurs.foreground
                focusPolicy: Qt.NoFocus
                onClicked: popup.deplacer(0, 1)
            }
        }

        DayOfWeekRow {
            id: joursSemaine

            Layout.fillWidth: true
            Component.onCompleted: joursSemaine.locale = Qt.locale("fr_FR")
            delegate: Texte {
                required property string shortName

                role: RoleTexte.LabelSmall
                couleurs: popup.couleurs
                color: popup.couleurs.muted
                horizontalAlignment: Text.AlignHCenter
                text: shortName
            }
        }

        MonthGrid {
            id: grille

            objectName: "grilleMois"
            month: popup.curseur.getMonth()
            year: popup.curseur.getFullYear()
            Layout.fillWidth: true
            Component.onCompleted: grille.locale = Qt.locale("fr_FR")

            delegate: Rectangle {
                id: jour

                required property int day
                required property int month
                required property int year

                readonly property bool dansMois: month === grille.month
                readonly property bool curseur: dansMois && day === popup.curseur.getDate()
                readonly property bool permis: {
                    const d = new Date(year, month, day)
                    return d >= popup.dateMin && d <= popup.dateMax
                }

                implicitWidth: 36
                implicitHeight: 36
                radius: 18
                color: curseur ? popup.couleurs.primary : "transparent"

                Texte {
                    anchors.centerIn: parent
                    role: RoleTexte.BodyMedium
                    couleurs: popup.couleurs
                    color: jour.curseur ? popup.couleurs.primaryForeground
                                        : jour.dansMois && jour.permis ? popup.couleurs.foreground
                                                                       : popup.couleurs.muted
                    opacity: jour.dansMois ? 1 : 0.5
                    text: jour.day
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: jour.permis
                    onClicked: popup.choisir(new Date(jour.year, jour.month, jour.day))
                }
            }
        }
    }
}
