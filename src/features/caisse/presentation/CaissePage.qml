pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// The "Clôture de caisse" screen ("/caisse"): the signed-in cashier's open period (payments,
// cancellations, totals by mode, the cash expected), the count typed as one amount or by
// denomination, the difference and its comment, what to hand over, and "Clôturer la caisse".
// Every figure and rule comes from Etat.caisse; F5 reloads.
Item {
    id: page

    objectName: "CaissePage"

    property ControleurCaisse caisse: Etat.caisse
    readonly property int marge: Theme.estCompact ? 16 : 24
    readonly property bool deuxColonnes: width >= 1000
    property var couleurs: Theme.couleursPour(Material.theme)

    function recharger() {
        caisse.charger()
    }

    Component.onCompleted: recharger()

    Shortcut {
        sequence: "F5"
        onActivated: page.recharger()
    }

    PageHeader {
        id: entete

        x: page.marge
        y: page.marge
        width: page.width - 2 * page.marge
        titre: "Clôture de caisse"
        sousTitre: page.caisse.periodeTexte
        actions: [
            BoutonTexte {
                objectName: "boutonRafraichir"
                symbole: "refresh"
                text: "Actualiser"
                enabled: !page.caisse.chargement && !page.caisse.envoi
                onClicked: page.recharger()
            }
        ]
    }

    Item {
        id: corps

        anchors.fill: parent
        anchors.topMargin: entete.y + entete.height + 12

        BusyIndicator {
            objectName: "chargementCaisse"
            anchors.centerIn: parent
            running: visible
            visible: page.caisse.chargement && page.caisse.attenduTexte === ""
        }

        ErrorState {
            objectName: "erreurCaisse"
            anchors.fill: parent
            visible: !page.caisse.chargement && page.caisse.erreur !== ""
            message: page.caisse.erreur
            onReessayer: page.recharger()
        }

        Flickable {
            id: defilement

            objectName: "defilementCaisse"
            anchors.fill: parent
            visible: page.caisse.erreur === "" && page.caisse.attenduTexte !== ""
            clip: true
            contentWidth: width
            contentHeight: grille.implicitHeight + page.marge
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            GridLayout {
                id: grille

                x: page.marge
                width: defilement.width - 2 * page.marge
                columns: page.deuxColonnes ? 2 : 1
                columnSpacing: 16
                rowSpacing: 16

                // The period: what was collected and cancelled, and what goes to the manager. On a
                // narrow window it comes after the count, which is what the cashier works on.
                ColumnLayout {
                    Layout.row: page.deuxColonnes ? 0 : 1
                    Layout.column: 0
                    Layout.fillWidth: true
                    Layout.preferredWidth: 3
                    Layout.alignment: Qt.AlignTop
                    spacing: 16

                    AppCard {
                        objectName: "cartePaiements"
                        Layout.fillWidth: true
                        titre: "Paiements de la période (" + page.caisse.paiements.length + ")"

                        Texte {
                            Layout.fillWidth: true
                            visible: page.caisse.paiements.length === 0
                            role: RoleTexte.BodyMedium
                            color: page.couleurs.muted
                            text: "Aucun paiement depuis la dernière clôture."
                        }
                        Repeater {
                            model: page.caisse.paiements

                            delegate: RangeeCaisse {
                                Layout.fillWidth: true
                            }
                        }
                    }

                    AppCard {
                        objectName: "carteAnnulations"
                        Layout.fillWidth: true
                        visible: page.caisse.annulations.length > 0
                        titre: "Annulations (" + page.caisse.annulations.length + ")"

                        Repeater {
                            model: page.caisse.annulations

                            delegate: RangeeCaisse {
                                Layout.fillWidth: true
                            }
                        }
                    }

                    AppCard {
                        objectName: "carteRemises"
                        Layout.fillWidth: true
                        visible: page.caisse.remises.length > 0
                        titre: "À remettre avec la caisse\u202F: chèques et mobile money"

                        Repeater {
                            model: page.caisse.remises

                            delegate: RangeeCaisse {
                                Layout.fillWidth: true
                            }
                        }
                    }
                }

                // The totals, the count and the closing.
                ColumnLayout {
                    Layout.row: 0
                    Layout.column: page.deuxColonnes ? 1 : 0
                    Layout.fillWidth: true
                    Layout.preferredWidth: 2
                    Layout.alignment: Qt.AlignTop
                    spacing: 16

                    AppCard {
                        objectName: "carteTotaux"
                        Layout.fillWidth: true
                        titre: "Totaux par mode"

                        Repeater {
                            model: page.caisse.totaux

                            delegate: RowLayout {
                                id: total

                                required property var modelData

                                Layout.fillWidth: true
                                Texte {
                                    Layout.fillWidth: true
                                    role: RoleTexte.BodyMedium
                                    text: total.modelData.libelle
                                }
                                Texte {
                                    role: RoleTexte.BodyMedium
                                    font.weight: Font.DemiBold
                                    text: total.modelData.montant
                                }
                            }
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 1
                            color: page.couleurs.border
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Texte {
                                Layout.fillWidth: true
                                role: RoleTexte.TitleSmall
                                text: "Espèces attendues en caisse"
                            }
                            Texte {
                                objectName: "attenduEspeces"
                                role: RoleTexte.TitleMedium
                                font.weight: Font.Bold
                                text: page.caisse.attenduTexte
                            }
                        }
                    }

                    AppCard {
                        objectName: "carteComptage"
                        Layout.fillWidth: true
                        titre: "Comptage des espèces"

                        RowLayout {
                            Layout.fillWidth: true
                            visible: page.caisse.coupuresDisponibles
                            spacing: 8

                            BoutonSegment {
                                objectName: "modeMontant"
                                icone: "payments"
                                text: "Montant global"
                                choisi: !page.caisse.parCoupures
                                onClicked: page.caisse.parCoupures = false
                            }
                            BoutonSegment {
                                objectName: "modeCoupures"
                                icone: "grid_view"
                                text: "Par coupure"
                                choisi: page.caisse.parCoupures
                                onClicked: page.caisse.parCoupures = true
                            }
                        }

                        MoneyField {
                            id: champMontant

                            objectName: "champCompte"
                            Layout.fillWidth: true
                            visible: !page.caisse.parCoupures
                            libelle: "Espèces comptées"
                            phraseVide: "Saisissez le total compté dans le tiroir."
                            texte: page.caisse.texteMontant
                            onMontantModifie: page.caisse.texteMontant = champMontant.texte
                        }

                        GrilleCoupures {
                            objectName: "grilleCoupures"
                            Layout.fillWidth: true
                            visible: page.caisse.parCoupures
                            caisse: page.caisse
                        }

                        RowLayout {
                            Layout.fillWidth: true
                            visible: page.caisse.totalCompteTexte !== ""

                            Texte {
                                Layout.fillWidth: true
                                role: RoleTexte.BodyMedium
                                text: "Total compté"
                            }
                            Texte {
                                objectName: "totalCompte"
                                role: RoleTexte.TitleSmall
                                font.weight: Font.Bold
                                text: page.caisse.totalCompteTexte
                            }
                        }

                        InfoBanner {
                            objectName: "ecart"
                            Layout.fillWidth: true
                            visible: page.caisse.ecartTexte !== ""
                            ton: page.caisse.manquant ? Ton.Danger : page.caisse.excedent ? Ton.Alerte : Ton.Succes
                            icone: page.caisse.manquant || page.caisse.excedent ? "error_outline" : "check_circle"
                            message: page.caisse.ecartTexte
                        }

                        Texte {
                            Layout.fillWidth: true
                            role: RoleTexte.LabelMedium
                            text: page.caisse.commentaireRequis ? "Commentaire (obligatoire\u202F: expliquez l’écart)"
                                                                : "Commentaire (facultatif)"
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: Math.max(64, zoneCommentaire.implicitHeight + 8)
                            radius: 8
                            color: page.couleurs.inputFill
                            border.width: zoneCommentaire.activeFocus ? 2 : 1
                            border.color: zoneCommentaire.activeFocus ? page.couleurs.primary : page.couleurs.border

                            TextArea {
                                id: zoneCommentaire

                                objectName: "champCommentaire"
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 12
                                background: null
                                leftPadding: 0
                                rightPadding: 0
                                topPadding: 10
                                bottomPadding: 10
                                wrapMode: TextEdit.Wrap
                                color: page.couleurs.foreground
                                selectByMouse: true
                                Accessible.name: "Commentaire"
                                text: page.caisse.commentaire
                                onTextChanged: page.caisse.commentaire = text
                                KeyNavigation.priority: KeyNavigation.BeforeItem
                                KeyNavigation.tab: boutonCloturer
                            }
                        }

                        InfoBanner {
                            objectName: "blocage"
                            Layout.fillWidth: true
                            visible: page.caisse.blocage !== ""
                            ton: Ton.Alerte
                            icone: "sync_problem"
                            message: page.caisse.blocage
                        }
                        InfoBanner {
                            objectName: "erreurCloture"
                            Layout.fillWidth: true
                            visible: page.caisse.erreurCloture !== ""
                            ton: Ton.Danger
                            icone: "error_outline"
                            message: page.caisse.erreurCloture
                        }
                        InfoBanner {
                            objectName: "confirmation"
                            Layout.fillWidth: true
                            visible: page.caisse.confirmation !== ""
                            ton: Ton.Succes
                            icone: "check_circle"
                            message: page.caisse.confirmation
                        }

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8

                            BoutonTexte {
                                objectName: "boutonReimprimer"
                                visible: page.caisse.confirmation !== ""
                                symbole: "print"
                                text: "Rapport"
                                onClicked: page.caisse.reimprimer()
                            }
                            Item {
                                Layout.fillWidth: true
                            }
                            BoutonPlein {
                                id: boutonCloturer

                                objectName: "boutonCloturer"
                                symbole: "lock"
                                text: "Clôturer la caisse"
                                enCours: page.caisse.envoi
                                enabled: !page.caisse.envoi && page.caisse.blocage === ""
                                onClicked: page.caisse.cloturer()
                            }
                        }
                    }
                }
            }
        }
    }
}
