pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Shapes
import Velaro

// The choice of an establishment at "/mes-etablissements", in the current palette. One
// establishment is opened at a time; after a success the establishment's views are recomputed
// and the dashboard is shown.
Page {
    id: page

    objectName: "mesEtablissementsPage"

    // The session controller (tests put a double here).
    property var session: Etat.session
    // The id of the establishment being opened ("" for none).
    property string idEnOuverture: ""
    property string erreur: ""
    readonly property var _jeton: ({ vivant: true })

    function choisir(etablissement: var) {
        if (idEnOuverture !== "")
            return
        idEnOuverture = etablissement.id
        erreur = ""
        const jeton = _jeton
        session.choisirEtablissement(etablissement.id, function (echec) {
            if (echec === null) {
                Etat.invaliderApresChangementEtablissement()
                if (jeton.vivant)
                    AppRouter.go("/dashboard")
                return
            }
            if (!jeton.vivant)
                return
            page.erreur = echec.apiError ? echec.message : "Impossible de rejoindre cet établissement."
            page.idEnOuverture = ""
        })
    }

    Component.onDestruction: _jeton.vivant = false

    background: Rectangle {
        color: Theme.couleurs.surface

        // Primary at 8 % through the surface to secondary at 6 %, top left to bottom right.
        Shape {
            anchors.fill: parent

            ShapePath {
                strokeWidth: -1
                strokeColor: "transparent"
                fillGradient: LinearGradient {
                    x1: 0
                    y1: 0
                    x2: page.width
                    y2: page.height
                    GradientStop {
                        position: 0
                        color: Qt.rgba(Theme.couleurs.primary.r, Theme.couleurs.primary.g, Theme.couleurs.primary.b, 0.08)
                    }
                    GradientStop {
                        position: 0.5
                        color: Theme.couleurs.surface
                    }
                    GradientStop {
                        position: 1
                        color: Qt.rgba(Theme.couleurs.secondary.r, Theme.couleurs.secondary.g, Theme.couleurs.secondary.b, 0.06)
                    }
                }
                startX: 0
                startY: 0
                PathLine { x: page.width; y: 0 }
                PathLine { x: page.width; y: page.height }
                PathLine { x: 0; y: page.height }
                PathLine { x: 0; y: 0 }
            }
        }
    }

    ColumnLayout {
        id: contenu

        width: Math.min(960, page.width - 48)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 32
        anchors.bottomMargin: 16
        spacing: 12

        // The wordmark is drawn in navy: in the dark palette it sits on a light plate.
        Rectangle {
            objectName: "plaqueMarque"
            color: Theme.sombre ? AppTheme.clair.couleurs.surface : "transparent"
            radius: 10
            implicitWidth: marque.implicitWidth + (Theme.sombre ? 20 : 0)
            implicitHeight: 48 + (Theme.sombre ? 12 : 0)

            BrandMark {
                id: marque

                variante: "marque"
                height: 48
                anchors.centerIn: parent
            }
        }

        Texte {
            role: RoleTexte.HeadlineMedium
            text: "Vos établissements"
            font.weight: 700
            Layout.fillWidth: true
        }

        Texte {
            role: RoleTexte.BodyLarge
            text: "Choisissez l’école avec laquelle vous souhaitez travailler."
            color: Theme.couleurs.muted
            Layout.fillWidth: true
        }

        Texte {
            objectName: "texteErreur"
            visible: page.erreur !== ""
            role: RoleTexte.BodyMedium
            text: page.erreur
            color: Theme.couleurs.error
            Layout.fillWidth: true
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 8

            Texte {
                objectName: "aucunEtablissement"
                anchors.centerIn: parent
                visible: grille.count === 0
                role: RoleTexte.BodyLarge
                text: "Aucun établissement rattaché à ce compte."
                horizontalAlignment: Text.AlignHCenter
            }

            GridView {
                id: grille

                objectName: "grilleEtablissements"
                // Only as wide as its columns, and centred: two schools sit in the middle, not
                // at the left of four empty places.
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: colonnes * (largeurCarte + espace) - espace
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                // Cards 220 to 280 wide, 12 apart both ways, width to height 1.05, as many columns
                // as fit and no more than there are schools.
                readonly property int espace: 12
                readonly property real largeurDispo: parent.width
                readonly property int colonnes: Math.max(1, Math.min(count,
                    Math.floor((largeurDispo + espace) / (220 + espace))))
                readonly property real largeurCarte: Math.min(280, (largeurDispo - espace * (colonnes - 1)) / colonnes)
                cellWidth: largeurCarte + espace
                cellHeight: largeurCarte / 1.05 + espace
                // The last column's gap falls outside the view.
                rightMargin: -espace

                model: page.session.etablissementsHub
                delegate: Item {
                    id: cellule

                    required property var modelData
                    required property int index

                    width: grille.cellWidth
                    height: grille.cellHeight

                    CarteEtablissement {
                        objectName: "carteEtablissement" + cellule.index
                        width: grille.largeurCarte
                        height: grille.largeurCarte / 1.05
                        etablissement: cellule.modelData
                        ouverture: page.idEnOuverture === cellule.modelData.id
                        enabled: page.idEnOuverture === ""
                        onClicked: page.choisir(cellule.modelData)
                    }
                }
            }
        }

        BoutonTexte {
            objectName: "boutonDeconnexion"
            text: "Déconnexion"
            symbole: "logout"
            Layout.alignment: Qt.AlignLeft
            onClicked: page.session.deconnecter()
        }
    }
}
