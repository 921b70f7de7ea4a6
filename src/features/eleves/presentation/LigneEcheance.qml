import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Material
import Velaro

// One instalment of the schedule: label and due date, its state, a progress bar of what is paid,
// then "… payés sur …" and what remains.
ColumnLayout {
    id: ligne

    objectName: "ligneEcheance"

    // An EcheanceSituation (nothing is drawn from null).
    property var echeance: null
    property string devise

    readonly property bool _avec: echeance !== null && echeance !== undefined
    readonly property var etat: FicheEleve.etat(echeance)
    readonly property real progression: FicheEleve.progression(echeance)
    readonly property string textePaye: !_avec ? "" : MoneyFormat.formatMontant(echeance.montantPaye, devise)
                                                      + " payés sur " + MoneyFormat.formatMontant(echeance.montant, devise)
    readonly property string texteReste: _avec && echeance.reste > 0 ? "Reste " + MoneyFormat.formatMontant(echeance.reste, devise) : ""
    readonly property var couleurs: Theme.couleursPour(Material.theme)

    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Texte {
                Layout.fillWidth: true
                role: RoleTexte.TitleSmall
                text: ligne._avec ? ligne.echeance.libelle : ""
                elide: Text.ElideRight
            }
            Texte {
                Layout.fillWidth: true
                role: RoleTexte.BodySmall
                text: ligne._avec ? "Avant le " + DateFormat.formatDateIso(ligne.echeance.dateLimite) : ""
            }
        }
        StatusBadge {
            objectName: "badgeEcheance"
            libelle: ligne.etat.libelle ?? ""
            ton: ligne.etat.ton ?? Ton.Neutre
            icone: ligne.etat.icone ?? ""
        }
    }

    Rectangle {
        objectName: "pisteProgression"
        Layout.fillWidth: true
        implicitHeight: 6
        radius: 3
        color: Theme.voile(ligne.couleurs.foreground, 0.08)

        Rectangle {
            objectName: "barreProgression"
            width: parent.width * ligne.progression
            height: parent.height
            radius: 3
            color: ligne._avec && ligne.echeance.reste !== 0 ? ligne.couleurs.primary
                                              : Theme.couleurTonPour(Ton.Succes, ligne.Material.theme)
        }
    }

    // Anchored: what is paid at the left, what remains at the right.
    Item {
        Layout.fillWidth: true
        implicitHeight: textePaye.implicitHeight

        MoneyText {
            id: textePaye

            objectName: "textePaye"
            anchors.left: parent.left
            anchors.right: texteReste.visible ? texteReste.left : parent.right
            anchors.rightMargin: texteReste.visible ? 12 : 0
            role: RoleTexte.BodySmall
            texte: ligne.textePaye
            elide: Text.ElideRight
        }
        MoneyText {
            id: texteReste

            objectName: "texteReste"
            anchors.right: parent.right
            visible: ligne.texteReste !== ""
            role: RoleTexte.BodySmall
            texte: ligne.texteReste
            ton: ligne.etat.ton === Ton.Danger ? Ton.Danger : Ton.Neutre
        }
    }
}
