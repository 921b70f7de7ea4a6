pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// The fee scale wizard of one class, in three steps: "1. Classe" (name, capacity), "2. Prix"
// (registration fee, annual tuition), "3. Périodes" (the split of the tuition and the other
// fees). Rules and saves are the AssistantBareme's; this card lays them out. Enter continues a
// step, Escape goes back one (from the first step, `annuler`), Ctrl+Enter validates the scale.
AppCard {
    id: wizard

    // The Classe, and its saved Echeance values (the wizard starts from them when there are some).
    required property var classe
    property var echeances: []
    property string devise: Etat.etatSession.devise
    readonly property alias assistant: etat

    // The scale was saved.
    signal enregistre()
    // Escape on the first step.
    signal annuler()

    Component.onCompleted: {
        etat.ouvrir(classe)
        etat.preremplir(echeances)
    }

    // The page's Loader puts the wizard in its window only after it is completed: the class name
    // takes the keyboard focus once it is there, so typing starts at once.
    Timer {
        interval: 0
        running: true
        onTriggered: {
            if (etat.etape === 0)
                champNom.forceActiveFocus()
        }
    }

    AssistantBareme {
        id: etat

        controleur: Etat.tarifs
        onEnregistre: wizard.enregistre()
    }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: etat.etape === 2 && wizard.visible
        onActivated: etat.valider()
    }
    Shortcut {
        sequence: "Esc"
        enabled: wizard.visible && !etat.occupe
        onActivated: {
            if (etat.etape > 0)
                etat.retour()
            else
                wizard.annuler()
        }
    }

    component PuceEtape: Rectangle {
        id: puce

        property string libelle
        property bool active: false
        property bool faite: false
        property var couleurs: Theme.couleursPour(Material.theme)
        readonly property color teinte: active ? couleurs.primary : faite ? Theme.statuts.succes : couleurs.border

        implicitWidth: rangee.implicitWidth + 24
        implicitHeight: 32
        radius: 16
        color: active || faite ? Theme.voile(teinte, 0.12) : "transparent"
        border.width: 1
        border.color: teinte

        Row {
            id: rangee

            anchors.centerIn: parent
            spacing: 4

            Symbole {
                anchors.verticalCenter: parent.verticalCenter
                visible: puce.faite
                nom: "check"
                taille: 16
                couleur: puce.teinte
            }
            Texte {
                anchors.verticalCenter: parent.verticalCenter
                role: RoleTexte.LabelLarge
                font.weight: puce.active ? Font.Bold : Font.DemiBold
                wrapMode: Text.NoWrap
                color: puce.active || puce.faite ? puce.teinte : puce.couleurs.muted
                text: puce.libelle
            }
        }
    }

    component Etiquette: Texte {
        role: RoleTexte.LabelMedium
    }

    ColumnLayout {
        spacing: 12

        Texte {
            objectName: "titreWizard"
            Layout.fillWidth: true
            role: RoleTexte.TitleLarge
            textFormat: Text.PlainText
            couleurs: wizard.couleurs
            text: "Configurer le barème — " + etat.nom
        }
        Texte {
            Layout.fillWidth: true
            role: RoleTexte.BodyMedium
            couleurs: wizard.couleurs
            text: "À chaque date, ce montant doit avoir été versé. Les parents peuvent payer plusieurs fois entre deux dates."
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8

            PuceEtape {
                objectName: "puceClasse"
                libelle: "1. Classe"
                active: etat.etape === 0
                faite: etat.etape > 0
            }
            PuceEtape {
                objectName: "pucePrix"
                libelle: "2. Prix"
                active: etat.etape === 1
                faite: etat.etape > 1
            }
            PuceEtape {
                objectName: "pucePeriodes"
                libelle: "3. Périodes"
                active: etat.etape === 2
            }
        }
        Texte {
            objectName: "erreurWizard"
            Layout.fillWidth: true
            visible: etat.erreur !== ""
            role: RoleTexte.BodyMedium
            font.weight: Font.DemiBold
            color: wizard.couleurs.error
            text: etat.erreur
        }

        // ---- step 1: the class ----
        ColumnLayout {
            objectName: "etapeClasse"
            Layout.fillWidth: true
            visible: etat.etape === 0
            spacing: 8

            Etiquette {
                text: "Nom de la classe"
            }
            TextField {
                id: champNom

                objectName: "champNom"
                Layout.fillWidth: true
                Layout.maximumWidth: 480
                Accessible.name: "Nom de la classe"
                text: etat.nom
                font: Theme.police(RoleTexte.BodyLarge)
                onTextEdited: etat.nom = text
                onAccepted: etat.continuerClasse()
            }
            BoutonTexte {
                id: deplier

                objectName: "infosClasse"
                // Open at first; the button folds it away.
                property bool ouvert: true
                Layout.leftMargin: -12
                text: "Infos classe (optionnel)"
                symbole: ouvert ? "expand_less" : "expand_more"
                onClicked: ouvert = !ouvert
            }
            RowLayout {
                Layout.fillWidth: true
                visible: deplier.ouvert
                spacing: 12

                TextField {
                    objectName: "champCapacite"
                    Layout.preferredWidth: 180
                    placeholderText: "Capacité max"
                    Accessible.name: "Capacité max"
                    enabled: !etat.illimitee
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: etat.capaciteTexte
                    font: Theme.police(RoleTexte.BodyLarge)
                    onTextEdited: etat.capaciteTexte = text
                    onAccepted: etat.continuerClasse()
                }
                PuceChoix {
                    objectName: "puceIllimite"
                    text: "Illimité"
                    selectionnee: etat.illimitee
                    onClicked: etat.illimitee = !etat.illimitee
                }
            }
            BoutonPlein {
                objectName: "continuerClasse"
                Layout.topMargin: 8
                text: "Continuer"
                enCours: etat.occupe
                onClicked: etat.continuerClasse()
            }
        }

        // ---- step 2: the prices ----
        ColumnLayout {
            objectName: "etapePrix"
            Layout.fillWidth: true
            visible: etat.etape === 1
            spacing: 8

            onVisibleChanged: if (visible) champInscription.forceActiveFocus()

            Etiquette {
                text: "Frais d’inscription (FCFA)"
            }
            TextField {
                id: champInscription

                objectName: "champInscription"
                Layout.fillWidth: true
                Layout.maximumWidth: 320
                Accessible.name: "Frais d’inscription (FCFA)"
                leftPadding: prefixeInscription.implicitWidth + 12
                inputMethodHints: Qt.ImhDigitsOnly
                text: etat.inscriptionTexte
                font: Theme.police(RoleTexte.TitleMedium)
                onTextEdited: etat.inscriptionTexte = text
                onAccepted: etat.continuerPrix()

                Texte {
                    id: prefixeInscription

                    x: 4
                    anchors.verticalCenter: parent.verticalCenter
                    role: RoleTexte.TitleMedium
                    color: wizard.couleurs.muted
                    text: "F "
                }
            }
            Etiquette {
                Layout.topMargin: 4
                text: "Scolarité annuelle (FCFA)"
            }
            TextField {
                objectName: "champScolarite"
                Layout.fillWidth: true
                Layout.maximumWidth: 320
                Accessible.name: "Scolarité annuelle (FCFA)"
                leftPadding: prefixeScolarite.implicitWidth + 12
                inputMethodHints: Qt.ImhDigitsOnly
                text: etat.scolariteTexte
                font: Theme.police(RoleTexte.TitleMedium)
                onTextEdited: etat.scolariteTexte = text
                onAccepted: etat.continuerPrix()

                Texte {
                    id: prefixeScolarite

                    x: 4
                    anchors.verticalCenter: parent.verticalCenter
                    role: RoleTexte.TitleMedium
                    color: wizard.couleurs.muted
                    text: "F "
                }
            }
            Rectangle {
                objectName: "totalPrix"
                Layout.fillWidth: true
                Layout.maximumWidth: 480
                Layout.topMargin: 4
                implicitHeight: totalTexte.implicitHeight + 24
                radius: 12
                color: Theme.voile(wizard.couleurs.primary, 0.08)
                border.width: 1
                border.color: Theme.voile(wizard.couleurs.primary, 0.2)

                Texte {
                    id: totalTexte

                    anchors.verticalCenter: parent.verticalCenter
                    x: 16
                    width: parent.width - 32
                    role: RoleTexte.TitleSmall
                    couleurs: wizard.couleurs
                    text: "Total année\u202F: " + MoneyFormat.formatMontant(etat.totalAnnee, wizard.devise)
                }
            }
            Row {
                Layout.topMargin: 8
                spacing: 8

                BoutonContour {
                    objectName: "retourPrix"
                    text: "Retour"
                    onClicked: etat.retour()
                }
                BoutonPlein {
                    objectName: "continuerPrix"
                    text: "Continuer"
                    onClicked: etat.continuerPrix()
                }
            }
        }

        // ---- step 3: the periods and the other fees ----
        ColumnLayout {
            objectName: "etapePeriodes"
            Layout.fillWidth: true
            visible: etat.etape === 2
            spacing: 8

            // The keyboard starts on the chosen mode: Tab runs through the chips, then the rows.
            onVisibleChanged: {
                if (visible && puces.itemAt(etat.mode))
                    puces.itemAt(etat.mode).forceActiveFocus()
            }

            Flow {
                Layout.fillWidth: true
                spacing: 8

                Repeater {
                    id: puces

                    model: etat.libellesModes

                    PuceChoix {
                        required property string modelData
                        required property int index

                        objectName: "mode" + index
                        text: modelData
                        selectionnee: etat.mode === index
                        onClicked: etat.choisirMode(index)
                    }
                }
            }
            Repeater {
                model: etat.periodes

                LignePeriode {
                    required property var modelData
                    required property int index

                    objectName: "periode" + index
                    Layout.fillWidth: true
                    periode: modelData
                    supprimable: modelData.supprimable
                    onLibelleModifie: texte => etat.modifierPeriode(index, "libelle", texte)
                    onMontantModifie: texte => etat.modifierPeriode(index, "montant", texte)
                    onDateModifiee: texte => etat.modifierPeriode(index, "dateLimite", texte)
                    onSupprimer: etat.supprimerPeriode(index)
                }
            }
            BoutonTexte {
                objectName: "ajouterPeriode"
                visible: etat.mode === 3
                text: "Ajouter une période"
                symbole: "add"
                onClicked: etat.ajouterPeriode()
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 4
                implicitHeight: 1
                color: wizard.couleurs.border
            }
            Texte {
                Layout.fillWidth: true
                role: RoleTexte.TitleSmall
                couleurs: wizard.couleurs
                text: "Frais annexes (optionnel)"
            }
            Texte {
                Layout.fillWidth: true
                role: RoleTexte.BodySmall
                couleurs: wizard.couleurs
                text: "Libellé et montant libres (ex. conseil d’école, tenue…). Aucun montant n’est imposé."
            }
            Repeater {
                model: etat.autresFrais

                LignePeriode {
                    required property var modelData
                    required property int index

                    objectName: "frais" + index
                    Layout.fillWidth: true
                    periode: modelData
                    onLibelleModifie: texte => etat.modifierFrais(index, "libelle", texte)
                    onMontantModifie: texte => etat.modifierFrais(index, "montant", texte)
                    onDateModifiee: texte => etat.modifierFrais(index, "dateLimite", texte)
                    onSupprimer: etat.supprimerFrais(index)
                }
            }
            BoutonTexte {
                objectName: "ajouterFrais"
                text: "Ajouter un frais annexe"
                symbole: "add"
                onClicked: etat.ajouterFrais()
            }
            Row {
                Layout.topMargin: 8
                spacing: 8

                BoutonContour {
                    objectName: "retourPeriodes"
                    text: "Retour"
                    enabled: !etat.occupe
                    onClicked: etat.retour()
                }
                BoutonPlein {
                    objectName: "validerBareme"
                    text: "Valider le barème"
                    enCours: etat.occupe
                    onClicked: etat.valider()
                }
            }
        }
    }
}
