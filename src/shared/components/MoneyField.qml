import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material
import Velaro

// Amount entry. The label above a filled field (hint "0", large text, the currency label as a
// suffix); digits are grouped by thousands as they are typed (U+202F, caret kept) and anything
// else is refused. 8 below, one line (20 high, italic body small): the amount in words and the
// currency, or `phraseVide` while no amount other than 0 is typed. Enter emits valide().
FocusScope {
    id: champMontant

    // The typed text, grouped ("1 234").
    property alias texte: saisie.text
    property string libelle
    // ISO code of the currency ("XOF"…), shown as its label.
    property string devise: Etat.etatSession.devise
    // Shown under the field while no amount is typed.
    property string phraseVide
    property bool autoFocus: false
    // The text field itself, for focus handling by the screen.
    readonly property alias champ: saisie
    // parseMontant of the text: a number, or null when there is none.
    readonly property var montant: MoneyFormat.parseMontant(saisie.text)

    // On every change of the text, with parseMontant of it (a number or null).
    signal montantModifie(var montant)
    // Enter in the field.
    signal valide()

    property var couleurs: Theme.couleursPour(Material.theme)

    // The field before the current edit: what a refused keystroke goes back to.
    property string _texteAvant: ""
    property int _curseurAvant: 0
    property string _texteCourant: ""
    property int _curseurCourant: 0

    implicitWidth: 280
    implicitHeight: colonne.implicitHeight
    activeFocusOnTab: true

    Component.onCompleted: {
        if (autoFocus)
            saisie.forceActiveFocus()
    }

    Column {
        id: colonne

        width: parent.width
        spacing: 0

        Texte {
            objectName: "libelleMontant"
            width: parent.width
            visible: champMontant.libelle !== ""
            role: RoleTexte.LabelMedium
            couleurs: champMontant.couleurs
            text: champMontant.libelle
            bottomPadding: 6
        }

        T.TextField {
            id: saisie

            objectName: "saisieMontant"
            width: parent.width
            focus: true
            implicitHeight: 56
            leftPadding: 16
            rightPadding: 16 + suffixe.implicitWidth + 12
            verticalAlignment: TextInput.AlignVCenter
            placeholderText: "0"
            placeholderTextColor: champMontant.couleurs.muted
            color: champMontant.couleurs.foreground
            selectionColor: champMontant.couleurs.primary
            selectedTextColor: champMontant.couleurs.primaryForeground
            font: Theme.police(RoleTexte.HeadlineSmall)
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            selectByMouse: true

            // Remember the field before each change: text edits snapshot it when the text moves,
            // caret moves only while the text is unchanged.
            onTextChanged: {
                champMontant._texteAvant = champMontant._texteCourant
                champMontant._curseurAvant = champMontant._curseurCourant
                champMontant._texteCourant = text
                champMontant.montantModifie(MoneyFormat.parseMontant(text))
            }
            onCursorPositionChanged: {
                if (text === champMontant._texteCourant)
                    champMontant._curseurCourant = cursorPosition
            }
            onTextEdited: {
                const garde = MoneyFormat.grouperSaisie(champMontant._texteAvant, champMontant._curseurAvant,
                                                        text, cursorPosition)
                if (garde.text !== text)
                    text = garde.text
                cursorPosition = garde.caret
                champMontant._curseurCourant = cursorPosition
            }
            onAccepted: champMontant.valide()

            background: Rectangle {
                radius: 8
                color: champMontant.couleurs.inputFill
                // Focused: 2 units of primary, the field's clear focus outline.
                border.width: saisie.activeFocus ? 2 : 1
                border.color: saisie.activeFocus ? champMontant.couleurs.primary : champMontant.couleurs.border
            }

            // The hint "0" (the template draws no placeholder of its own).
            Text {
                objectName: "indiceMontant"
                x: saisie.leftPadding
                anchors.verticalCenter: parent.verticalCenter
                visible: saisie.length === 0 && saisie.preeditText === ""
                text: saisie.placeholderText
                font: saisie.font
                color: saisie.placeholderTextColor
            }

            Texte {
                id: suffixe

                objectName: "suffixeMontant"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                role: RoleTexte.BodyLarge
                couleurs: champMontant.couleurs
                color: champMontant.couleurs.muted
                wrapMode: Text.NoWrap
                text: MoneyFormat.libelleDevise(champMontant.devise)
            }
        }

        Item { width: 1; height: 8 }

        Texte {
            objectName: "montantEnLettres"
            width: parent.width
            height: 20
            role: RoleTexte.BodySmall
            couleurs: champMontant.couleurs
            font.italic: true
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            text: {
                const v = champMontant.montant
                return v !== null && v !== 0
                        ? MoneyFormat.montantEnLettres(v) + " " + MoneyFormat.libelleDevise(champMontant.devise)
                        : champMontant.phraseVide
            }
        }
    }
}
