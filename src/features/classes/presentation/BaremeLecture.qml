pragma ComponentBehavior: Bound

import QtQuick
import Velaro

// A saved fee scale, read-only: title and yearly total, "Appliquer à…" and "Modifier", the target
// sentence, then one row per instalment (order badge, label, due date, amount).
AppCard {
    id: lecture

    // A Classe and its Echeance values, in order.
    required property var classe
    required property var echeances
    property string devise: Etat.etatSession.devise

    signal appliquer()
    signal modifier()

    Item {
        implicitHeight: enTete.implicitHeight

        Flow {
            id: enTete

            width: parent.width
            spacing: 12

            Column {
                width: Math.min(enTete.width, Math.max(240, enTete.width - boutons.implicitWidth - 12))
                spacing: 4

                Texte {
                    objectName: "titreLecture"
                    width: parent.width
                    role: RoleTexte.TitleLarge
                    textFormat: Text.PlainText
                    couleurs: lecture.couleurs
                    text: "Barème — " + lecture.classe.nom
                }
                Texte {
                    objectName: "totalLecture"
                    width: parent.width
                    role: RoleTexte.BodyMedium
                    couleurs: lecture.couleurs
                    text: "Total année\u202F: " + MoneyFormat.formatMontant(lecture.classe.totalAnnee, lecture.devise)
                }
            }
            Row {
                id: boutons

                spacing: 8

                BoutonContour {
                    objectName: "appliquerA"
                    text: "Appliquer à…"
                    symbole: "content_copy"
                    onClicked: lecture.appliquer()
                }
                BoutonPlein {
                    objectName: "modifierBareme"
                    text: "Modifier"
                    symbole: "edit"
                    onClicked: lecture.modifier()
                }
            }
        }
    }

    Texte {
        topPadding: 16
        bottomPadding: 8
        role: RoleTexte.BodyMedium
        couleurs: lecture.couleurs
        text: "Objectifs de période\u202F: à chaque date, ce montant doit avoir été versé."
    }

    Repeater {
        model: lecture.echeances

        Item {
            id: ligne

            required property var modelData
            required property int index

            objectName: "ligneLecture"
            implicitHeight: Math.max(48, texteLigne.implicitHeight + 16)

            Rectangle {
                anchors.top: parent.top
                width: parent.width
                height: 1
                visible: ligne.index > 0
                color: lecture.couleurs.border
            }
            Rectangle {
                id: pastille

                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                radius: 16
                readonly property color teinte: ligne.modelData.type === "INSCRIPTION" ? Theme.statuts.succes
                                                                                     : lecture.couleurs.primary
                color: Theme.voile(teinte, 0.14)

                Texte {
                    anchors.centerIn: parent
                    role: RoleTexte.LabelLarge
                    font.weight: Font.Bold
                    color: pastille.teinte
                    text: ligne.modelData.ordre
                }
            }
            Column {
                id: texteLigne

                anchors.left: pastille.right
                anchors.leftMargin: 12
                anchors.right: montant.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Texte {
                    width: parent.width
                    role: RoleTexte.BodyLarge
                    font.weight: Font.Bold
                    textFormat: Text.PlainText
                    couleurs: lecture.couleurs
                    text: ligne.modelData.libelle
                }
                Texte {
                    width: parent.width
                    role: RoleTexte.BodySmall
                    couleurs: lecture.couleurs
                    text: "À verser d’ici le " + DateFormat.formatDateIso(ligne.modelData.dateLimite)
                }
            }
            MoneyText {
                id: montant

                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                font.weight: Font.Bold
                texte: MoneyFormat.formatMontant(ligne.modelData.montant, lecture.devise)
            }
        }
    }
}
