pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import QtQuick.Layouts
import Velaro

// The "Paramètres" screen ("/parametres"): the establishment's identity as receipts and documents
// show it, and its logo. Bound to Etat.parametres; a failed load offers "Réessayer" instead of a form
// that would erase the school's details if saved.
Item {
    id: page

    objectName: "ParametresPage"

    property ControleurParametres parametres: Etat.parametres
    readonly property int marge: Theme.estCompact ? 16 : 24
    property var couleurs: Theme.couleursPour(Material.theme)

    function recharger() {
        parametres.charger()
    }

    Component.onCompleted: recharger()

    Connections {
        target: page.parametres

        function onSucces(message: string) {
            EcouteErreurs.afficherMessage(page, message, Ton.Succes)
        }
    }

    FileDialog {
        id: selecteur

        title: "Choisir un logo"
        nameFilters: ["Images (*.png *.jpg *.jpeg *.webp)"]
        onAccepted: page.parametres.choisirLogo(selecteur.selectedFile)
    }

    BusyIndicator {
        objectName: "chargementParametres"
        anchors.centerIn: parent
        running: visible
        visible: page.parametres.chargement
    }

    PageHeader {
        id: entete

        x: page.marge
        y: page.marge
        width: page.width - 2 * page.marge
        visible: !page.parametres.chargement
        titre: "Paramètres"
    }

    ErrorState {
        objectName: "erreurParametres"
        anchors.fill: parent
        anchors.topMargin: entete.y + entete.height + 8
        visible: !page.parametres.chargement && page.parametres.chargementEchoue
        message: page.parametres.erreur
        onReessayer: page.recharger()
    }

    Flickable {
        id: defilement

        objectName: "formulaireParametres"
        anchors.fill: parent
        anchors.topMargin: entete.y + entete.height + 8
        visible: !page.parametres.chargement && !page.parametres.chargementEchoue
        contentWidth: width
        contentHeight: colonne.implicitHeight + page.marge
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: colonne

            width: Math.min(640, defilement.width - 2 * page.marge)
            x: Math.round((defilement.width - width) / 2)
            spacing: 12

            Texte {
                role: RoleTexte.BodyMedium
                text: "Informations affichées sur les reçus et documents."
                Layout.fillWidth: true
            }
            Texte {
                objectName: "ligneDevise"
                visible: text !== ""
                role: RoleTexte.BodySmall
                color: page.couleurs.muted
                text: page.parametres.ligneDevise
                Layout.fillWidth: true
            }
            Texte {
                objectName: "erreurFormulaire"
                visible: page.parametres.erreur !== ""
                role: RoleTexte.BodyMedium
                textFormat: Text.PlainText
                color: page.couleurs.error
                text: page.parametres.erreur
                Layout.fillWidth: true
            }

            ChampConnexion {
                objectName: "champNom"
                libelle: "Nom de l’établissement"
                text: page.parametres.nom
                Layout.fillWidth: true
                onTextChanged: page.parametres.nom = text
            }

            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true

                Texte {
                    role: RoleTexte.LabelLarge
                    text: "Type"
                    Layout.fillWidth: true
                }
                ListeDeroulante {
                    objectName: "choixType"
                    model: page.parametres.types
                    currentIndex: page.parametres.typeIndex
                    Accessible.name: "Type"
                    Layout.fillWidth: true
                    onActivated: index => page.parametres.typeIndex = index
                }
            }

            ChampConnexion {
                objectName: "champTelephone"
                libelle: "Téléphone"
                symbole: "phone"
                text: page.parametres.telephone
                saisie.inputMethodHints: Qt.ImhDialableCharactersOnly
                Layout.fillWidth: true
                onTextChanged: page.parametres.telephone = text
            }

            ChampConnexion {
                objectName: "champEmail"
                libelle: "E-mail"
                symbole: "mail"
                text: page.parametres.email
                saisie.inputMethodHints: Qt.ImhEmailCharactersOnly
                Layout.fillWidth: true
                onTextChanged: page.parametres.email = text
            }

            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true

                Texte {
                    role: RoleTexte.LabelLarge
                    text: "Adresse"
                    Layout.fillWidth: true
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: Math.max(72, zoneAdresse.implicitHeight + 8)
                    radius: 8
                    color: page.couleurs.inputFill
                    border.width: zoneAdresse.activeFocus ? 2 : 1
                    border.color: zoneAdresse.activeFocus ? page.couleurs.primary : page.couleurs.border

                    TextArea {
                        id: zoneAdresse

                        objectName: "champAdresse"
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        background: null
                        leftPadding: 0
                        rightPadding: 0
                        topPadding: 12
                        bottomPadding: 12
                        wrapMode: TextEdit.Wrap
                        color: page.couleurs.foreground
                        selectionColor: page.couleurs.primary
                        selectedTextColor: page.couleurs.primaryForeground
                        selectByMouse: true
                        Accessible.name: "Adresse"
                        text: page.parametres.adresse
                        onTextChanged: page.parametres.adresse = text
                        // Tab moves on, as in the other fields.
                        KeyNavigation.priority: KeyNavigation.BeforeItem
                        KeyNavigation.tab: boutonLogo
                    }
                }
            }

            Texte {
                role: RoleTexte.TitleSmall
                font.weight: Font.Bold
                text: "Logo (reçus)"
                Layout.topMargin: 8
                Layout.fillWidth: true
            }

            RowLayout {
                spacing: 16
                Layout.fillWidth: true

                Rectangle {
                    objectName: "apercuLogo"
                    implicitWidth: 88
                    implicitHeight: 88
                    radius: 8
                    color: page.couleurs.inputFill
                    border.width: 1
                    border.color: page.couleurs.border

                    Image {
                        id: image

                        anchors.fill: parent
                        anchors.margins: 6
                        visible: page.parametres.apercuLogo !== "" && status !== Image.Error
                        source: page.parametres.apercuLogo
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                        cache: false
                        sourceSize.width: 176
                        sourceSize.height: 176
                    }
                    Symbole {
                        anchors.centerIn: parent
                        visible: page.parametres.apercuLogo === "" || image.status === Image.Error
                        nom: page.parametres.apercuLogo === "" ? "school" : "broken_image"
                        taille: 36
                        couleur: page.couleurs.muted
                    }
                }

                ColumnLayout {
                    spacing: 6
                    Layout.fillWidth: true

                    BoutonContour {
                        id: boutonLogo

                        objectName: "boutonLogo"
                        text: page.parametres.televersement ? "Envoi…" : "Téléverser un logo"
                        symbole: "upload"
                        enCours: page.parametres.televersement
                        enabled: page.parametres.modifiable
                        onClicked: selecteur.open()
                    }
                    Texte {
                        role: RoleTexte.BodySmall
                        color: page.couleurs.muted
                        text: "PNG, JPEG ou WebP — 2 Mo max."
                        Layout.fillWidth: true
                    }
                }
            }

            ChampConnexion {
                objectName: "champLogoUrl"
                libelle: "Ou URL du logo (optionnel)"
                text: page.parametres.logoUrl
                saisie.placeholderText: "https://…"
                Layout.fillWidth: true
                onTextChanged: page.parametres.logoUrl = text
            }

            BoutonPlein {
                objectName: "boutonEnregistrer"
                text: "Enregistrer"
                enCours: page.parametres.enregistrement
                enabled: page.parametres.modifiable
                onClicked: page.parametres.enregistrer()
                Layout.alignment: Qt.AlignRight
                Layout.topMargin: 8
            }
        }
    }
}
