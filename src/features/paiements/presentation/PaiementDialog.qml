pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// The collection dialog, 440 wide and scrolling when taller than the window. Its state and rules
// are the ModeleEncaissement's; this file lays them out. Keys: the amount field has the focus,
// Enter asks for the confirmation, Enter again (on "Confirmer") collects. Escape or a click outside
// closes it, except while the collection is being sent.
Popup {
    id: dialogue

    objectName: "paiementDialog"

    required property ModeleEncaissement modele
    // The PaiementResult once collected, null otherwise; termine() gives it when the dialog closes.
    property var resultat: null

    signal termine(var resultat)

    // Enter in the amount field or "Encaisser": the confirmation, when the input is valid.
    function encaisser() {
        if (modele.demanderEncaissement())
            confirmation.open()
    }

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: modele.encaissement ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0

    width: Math.min(440, (parent ? parent.width : 472) - 32)
    // The title and the actions stay in view; only the middle scrolls when the window is short.
    height: Math.min(entete.implicitHeight + defilement.contentHeight + actions.implicitHeight + 80,
                     (parent ? parent.height : 700) - 48)
    x: parent ? Math.round((parent.width - width) / 2) : 16
    y: parent ? Math.round((parent.height - height) / 2) : 24

    Overlay.modal: Rectangle {
        color: Theme.couleurs.voile
    }

    onOpened: champMontant.champ.forceActiveFocus()
    onClosed: {
        modele.fermer()
        termine(resultat)
    }

    Connections {
        target: dialogue.modele

        function onEncaisse(resultat: var) {
            dialogue.resultat = resultat
            dialogue.close()
        }
    }

    background: Rectangle {
        radius: 16
        color: Theme.couleurs.surface
        border.width: 1
        border.color: Theme.couleurs.border
    }

    // The title and the actions fixed, the middle scrolling.
    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            id: entete

            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 24
            Layout.bottomMargin: 16
            spacing: 4

            Texte {
                Layout.fillWidth: true
                role: RoleTexte.TitleLarge
                text: "Encaisser un versement"
            }
            Texte {
                objectName: "sousTitrePaiement"
                Layout.fillWidth: true
                role: RoleTexte.BodySmall
                color: Theme.couleurs.muted
                text: dialogue.modele.sousTitre
            }
        }

        Flickable {
            id: defilement

            objectName: "defilementPaiement"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: contenu.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: contenu

                x: 24
                width: defilement.width - 48
                spacing: 16

                InfoBanner {
                    objectName: "erreurPaiement"
                    Layout.fillWidth: true
                    visible: dialogue.modele.erreur !== ""
                    message: dialogue.modele.erreur
                    ton: Ton.Danger
                    icone: "error_outline"
                }

                InfoBanner {
                    objectName: "banniereCompte"
                    Layout.fillWidth: true
                    message: dialogue.modele.banniereTexte
                    ton: dialogue.modele.banniereTon
                    icone: dialogue.modele.banniereIcone
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    visible: dialogue.modele.choixLignes.length > 0
                    spacing: 4

                    Texte {
                        role: RoleTexte.LabelMedium
                        text: "Affecter à"
                    }
                    ListeDeroulante {
                        objectName: "choixLigne"
                        Layout.fillWidth: true
                        model: dialogue.modele.choixLignes
                        textRole: "texte"
                        currentIndex: dialogue.modele.ligne
                        Accessible.name: "Affecter à"
                        onActivated: index => dialogue.modele.ligne = index
                    }
                    Texte {
                        Layout.fillWidth: true
                        role: RoleTexte.BodySmall
                        color: Theme.couleurs.muted
                        text: "Optionnel — laissez vide pour l’ordre automatique"
                    }
                }

                Flow {
                    objectName: "suggestions"
                    Layout.fillWidth: true
                    visible: dialogue.modele.suggestions.length > 0
                    spacing: 8

                    Repeater {
                        model: dialogue.modele.suggestions

                        // Compact chips, so that two or three share a line of the 440-wide dialog.
                        delegate: BoutonContour {
                            required property var modelData
                            required property int index

                            implicitHeight: 36
                            leftPadding: 12
                            rightPadding: 12
                            spacing: 6
                            font.pixelSize: Theme.police(RoleTexte.LabelMedium).pixelSize
                            objectName: "suggestion" + index
                            symbole: "bolt"
                            text: modelData.texte
                            focusPolicy: Qt.TabFocus
                            onClicked: {
                                dialogue.modele.choisirSuggestion(index)
                                champMontant.texte = dialogue.modele.texteMontant
                                champMontant.champ.forceActiveFocus()
                            }
                        }
                    }
                }

                MoneyField {
                    id: champMontant

                    objectName: "champMontant"
                    Layout.fillWidth: true
                    libelle: "Montant encaissé"
                    devise: dialogue.modele.devise
                    phraseVide: "Saisissez le montant reçu."
                    onMontantModifie: dialogue.modele.texteMontant = champMontant.texte
                    onValide: {
                        if (!dialogue.modele.encaissement)
                            dialogue.encaisser()
                    }
                }

                InfoBanner {
                    objectName: "banniereDepassement"
                    Layout.fillWidth: true
                    visible: dialogue.modele.avertissementDepassement !== ""
                    message: dialogue.modele.avertissementDepassement
                    ton: Ton.Alerte
                    icone: "info_outline"
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4

                    Texte {
                        role: RoleTexte.LabelMedium
                        text: "Mode de paiement"
                    }
                    ListeDeroulante {
                        objectName: "choixMode"
                        Layout.fillWidth: true
                        model: dialogue.modele.modes
                        currentIndex: dialogue.modele.mode
                        Accessible.name: "Mode de paiement"
                        onActivated: index => {
                            dialogue.modele.mode = index
                            if (!dialogue.modele.especes)
                                champRemis.texte = ""
                        }
                    }
                }

                MoneyField {
                    id: champRemis

                    objectName: "champRemis"
                    Layout.fillWidth: true
                    visible: dialogue.modele.especes
                    libelle: "Montant remis (optionnel)"
                    devise: dialogue.modele.devise
                    phraseVide: "Pour calculer la monnaie à rendre."
                    onMontantModifie: dialogue.modele.texteRemis = champRemis.texte
                    onValide: {
                        if (!dialogue.modele.encaissement)
                            dialogue.encaisser()
                    }
                }

                InfoBanner {
                    objectName: "banniereMonnaie"
                    Layout.fillWidth: true
                    visible: dialogue.modele.texteMonnaie !== ""
                    message: dialogue.modele.texteMonnaie
                    ton: Ton.Succes
                    icone: "swap_horiz"
                }

                ChampConnexion {
                    id: champReference

                    objectName: "champReference"
                    Layout.fillWidth: true
                    visible: dialogue.modele.mobileMoney
                    libelle: "Référence de transaction"
                    text: dialogue.modele.reference
                    onTextChanged: dialogue.modele.reference = champReference.text
                }

                ProgressBar {
                    objectName: "apercuEnCours"
                    Layout.fillWidth: true
                    visible: dialogue.modele.apercuOccupe
                    indeterminate: true
                }

                Rectangle {
                    objectName: "apercu"
                    Layout.fillWidth: true
                    visible: !dialogue.modele.apercuOccupe && dialogue.modele.aApercu
                    implicitHeight: colonneApercu.implicitHeight + 24
                    radius: 12
                    color: Theme.voile(Theme.couleurs.primary, 0.06)
                    border.width: 1
                    border.color: Theme.voile(Theme.couleurs.primary, 0.15)

                    ColumnLayout {
                        id: colonneApercu

                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 8

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8

                            Symbole {
                                nom: "account_tree"
                                taille: 18
                                couleur: Theme.couleurs.primary
                            }
                            Texte {
                                Layout.fillWidth: true
                                role: RoleTexte.TitleSmall
                                text: "Répartition automatique"
                            }
                        }

                        Texte {
                            objectName: "apercuDiffere"
                            Layout.fillWidth: true
                            visible: dialogue.modele.apercuDiffere
                            role: RoleTexte.BodyMedium
                            color: Theme.couleurs.muted
                            text: "Répartition calculée à la synchronisation."
                        }

                        Repeater {
                            model: dialogue.modele.apercuLignes

                            delegate: RowLayout {
                                id: rangeeApercu

                                required property var modelData

                                Layout.fillWidth: true
                                spacing: 12

                                Texte {
                                    Layout.fillWidth: true
                                    role: RoleTexte.BodyMedium
                                    wrapMode: Text.NoWrap
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                    text: rangeeApercu.modelData.libelle
                                }
                                MoneyText {
                                    texte: rangeeApercu.modelData.montant
                                    ton: Ton.Neutre
                                    role: RoleTexte.BodyMedium
                                }
                            }
                        }

                        Rectangle {
                            Layout.fillWidth: true
                            visible: !dialogue.modele.apercuDiffere
                            implicitHeight: 1
                            color: Theme.couleurs.border
                        }

                        RowLayout {
                            objectName: "resteApres"
                            Layout.fillWidth: true
                            visible: !dialogue.modele.apercuDiffere && dialogue.modele.apercuTropPercu === ""
                            spacing: 12

                            Texte {
                                Layout.fillWidth: true
                                role: RoleTexte.BodyMedium
                                font.weight: Font.DemiBold
                                text: "Reste après ce versement"
                            }
                            MoneyText {
                                texte: dialogue.modele.apercuReste
                                ton: dialogue.modele.apercuResteTon
                                role: RoleTexte.TitleSmall
                            }
                        }

                        InfoBanner {
                            Layout.fillWidth: true
                            visible: !dialogue.modele.apercuDiffere && dialogue.modele.apercuTropPercu !== ""
                            message: dialogue.modele.apercuTropPercu
                            ton: Ton.Alerte
                            icone: "info_outline"
                        }
                    }
                }

            }
        }

        RowLayout {
            id: actions

            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            Layout.bottomMargin: 24
            spacing: 8

            Item { Layout.fillWidth: true }

            BoutonTexte {
                objectName: "boutonAnnuler"
                text: "Annuler"
                enabled: !dialogue.modele.encaissement
                onClicked: dialogue.close()
            }
            BoutonPlein {
                objectName: "boutonEncaisser"
                text: "Encaisser"
                symbole: "payments"
                enCours: dialogue.modele.encaissement
                onClicked: dialogue.encaisser()
            }
        }
    }

    // "Confirmer l'encaissement": the amount in figures and words, who, how, and the change.
    // "Confirmer" has the focus, so Enter confirms; Escape, a click outside or "Modifier" go back.
    Popup {
        id: confirmation

        objectName: "confirmationPaiement"

        property bool confirme: false

        parent: Overlay.overlay
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        padding: 24
        width: Math.min(400, (parent ? parent.width : 432) - 32)
        x: parent ? Math.round((parent.width - width) / 2) : 16
        y: parent ? Math.round((parent.height - height) / 2) : 24

        Overlay.modal: Rectangle {
            color: Theme.couleurs.voile
        }

        onOpened: {
            confirme = false
            boutonConfirmer.forceActiveFocus()
        }
        onClosed: {
            if (!confirme)
                dialogue.modele.annulerConfirmation()
            champMontant.champ.forceActiveFocus()
        }

        background: Rectangle {
            radius: 16
            color: Theme.couleurs.surface
            border.width: 1
            border.color: Theme.couleurs.border
        }

        ColumnLayout {
            // Not the popup's id: it is gone before this binding while the dialog is destroyed.
            width: parent ? parent.width : 0
            spacing: 12

            Texte {
                Layout.fillWidth: true
                role: RoleTexte.TitleLarge
                text: "Confirmer l’encaissement"
            }
            Texte {
                objectName: "montantConfirme"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                role: RoleTexte.DisplaySmall
                color: Theme.statuts.succes
                wrapMode: Text.NoWrap
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 16
                text: dialogue.modele.confirmationMontant
            }
            Texte {
                objectName: "lettresConfirmees"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                role: RoleTexte.BodySmall
                font.italic: true
                text: dialogue.modele.confirmationLettres
            }
            Repeater {
                model: dialogue.modele.confirmationLignes

                delegate: Texte {
                    required property string modelData

                    Layout.fillWidth: true
                    role: RoleTexte.BodyMedium
                    text: modelData
                }
            }
            InfoBanner {
                objectName: "depassementConfirme"
                Layout.fillWidth: true
                visible: dialogue.modele.avertissementDepassement !== ""
                message: dialogue.modele.avertissementDepassement
                ton: Ton.Alerte
                icone: "info_outline"
            }
            InfoBanner {
                objectName: "monnaieConfirmee"
                Layout.fillWidth: true
                visible: dialogue.modele.confirmationMonnaie !== ""
                message: dialogue.modele.confirmationMonnaie
                ton: Ton.Alerte
                icone: "swap_horiz"
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 8

                Item { Layout.fillWidth: true }

                BoutonTexte {
                    objectName: "boutonModifier"
                    text: "Modifier"
                    onClicked: confirmation.close()
                }
                BoutonPlein {
                    id: boutonConfirmer

                    objectName: "boutonConfirmer"
                    text: "Confirmer"
                    symbole: "check"
                    onClicked: {
                        if (confirmation.confirme)
                            return
                        confirmation.confirme = true
                        dialogue.modele.confirmer()
                        confirmation.close()
                    }
                }
            }
        }
    }
}
