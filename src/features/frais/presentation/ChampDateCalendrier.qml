pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// A labelled date shown as year-month-day with a calendar icon. Choosing it (click, Enter or
// Space) opens a month calendar from `dateMin` to `dateMax` (by default 1 January 2020 to
// 1 January 2035) at the current value: arrows move the day, Page Up / Page Down the month, Enter
// picks, Escape keeps the date.
ColumnLayout {
    id: champ

    property string libelle
    // ISO "yyyy-MM-dd".
    property string valeur
    property var couleurs: Theme.couleursPour(Material.theme)
    readonly property alias bouton: cadre
    readonly property alias calendrier: popup

    signal choisi(string valeur)

    property date dateMin: new Date(2020, 0, 1)
    property date dateMax: new Date(2035, 0, 1)
    readonly property date _min: dateMin
    readonly property date _max: dateMax

    function _versDate(iso: string): date {
        const p = iso.split("-")
        return p.length === 3 ? new Date(Number(p[0]), Number(p[1]) - 1, Number(p[2])) : new Date()
    }
    function _iso(d: date): string {
        return ReglesFrais.dateIso(d.getFullYear(), d.getMonth() + 1, d.getDate())
    }
    function _borner(d: date): date {
        return d < _min ? _min : d > _max ? _max : d
    }
    function ouvrir() {
        popup.curseur = _borner(_versDate(valeur))
        popup.open()
    }

    spacing: 6

    Texte {
        role: RoleTexte.LabelLarge
        text: champ.libelle
        couleurs: champ.couleurs
        Layout.fillWidth: true
    }

    Rectangle {
        id: cadre

        objectName: "cadreDate"
        Layout.fillWidth: true
        implicitHeight: 48
        radius: 8
        color: champ.couleurs.inputFill
        border.width: activeFocus ? 2 : 1
        border.color: activeFocus ? champ.couleurs.primary : champ.couleurs.border
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: champ.libelle + " " + champ.valeur
        Keys.onReturnPressed: champ.ouvrir()
        Keys.onEnterPressed: champ.ouvrir()
        Keys.onSpacePressed: champ.ouvrir()

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 8

            Texte {
                objectName: "texteDate"
                role: RoleTexte.BodyLarge
                couleurs: champ.couleurs
                text: champ.valeur
                Layout.fillWidth: true
            }
            Symbole {
                nom: "calendar_month"
                taille: 20
                couleur: champ.couleurs.muted
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                cadre.forceActiveFocus()
                champ.ouvrir()
            }
        }
    }

    Popup {
        id: popup

        objectName: "calendrier"
        // The day the keys move; the month shown is its month.
        property date curseur: new Date()

        function deplacer(jours: int, mois: int) {
            const d = new Date(curseur.getFullYear(), curseur.getMonth() + mois, curseur.getDate() + jours)
            curseur = champ._borner(d)
        }
        function choisir(d: date) {
            champ.valeur = champ._iso(d)
            champ.choisi(champ.valeur)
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
        onClosed: cadre.forceActiveFocus()

        background: Rectangle {
            radius: 16
            color: champ.couleurs.surface
            border.width: 1
            border.color: champ.couleurs.border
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
                    couleur: champ.couleurs.foreground
                    focusPolicy: Qt.NoFocus
                    onClicked: popup.deplacer(0, -1)
                }
                Texte {
                    objectName: "titreMois"
                    role: RoleTexte.TitleMedium
                    couleurs: champ.couleurs
                    horizontalAlignment: Text.AlignHCenter
                    text: Qt.locale("fr_FR").standaloneMonthName(popup.curseur.getMonth()) + " "
                          + popup.curseur.getFullYear()
                    Layout.fillWidth: true
                }
                BoutonIcone {
                    objectName: "moisSuivant"
                    nomIcone: "chevron_right"
                    infobulle: "Mois suivant"
                    couleur: champ.couleurs.foreground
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
                    couleurs: champ.couleurs
                    color: champ.couleurs.muted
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
                        return d >= champ._min && d <= champ._max
                    }

                    implicitWidth: 36
                    implicitHeight: 36
                    radius: 18
                    color: curseur ? champ.couleurs.primary : "transparent"

                    Texte {
                        anchors.centerIn: parent
                        role: RoleTexte.BodyMedium
                        couleurs: champ.couleurs
                        color: jour.curseur ? champ.couleurs.primaryForeground
                                            : jour.dansMois && jour.permis ? champ.couleurs.foreground
                                                                           : champ.couleurs.muted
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
}
