import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Window
import Velaro

// The dashboard with a synthesis: one scrolling column of the banner, the to-do card (when there
// is something to do), the key figures, the largest arrears and the latest payments (when there
// are some). What the role may see and every text shown come from Etat.accueil.
Flickable {
    id: ecranAccueil

    objectName: "_Contenu"

    // The SyntheseDashboard shown.
    required property var donnees
    // The signed-in role's wire form ("" for nobody) and the currency.
    property string role: Etat.accueil.role
    property string devise: Etat.etatSession.devise

    readonly property var vue: Etat.accueil.vue(donnees, role, devise)
    readonly property int marge: Theme.estCompact ? 16 : 24
    // How far the content is pulled down before a release fetches it again.
    readonly property int seuilRafraichir: 72
    property var couleurs: Theme.couleursPour(Material.theme)

    // Pulled down past the threshold and released: the page fetches the synthesis again (and the
    // gesture ends at once, without waiting for it).
    signal rafraichir()

    // The charts are for the roles that see money.
    readonly property bool voitGraphiques: Etat.droits.voitFinance

    function _exporter(modele: var) {
        EcouteErreurs.executer(ecranAccueil, rappel => Etat.graphiques.exporter(modele, rappel),
                               Etat.graphiques.messagePret(modele.nomFichier))
    }

    Component.onCompleted: {
        if (voitGraphiques)
            Etat.graphiques.chargerAnnee()
    }

    contentWidth: width
    contentHeight: colonne.implicitHeight + 2 * marge
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.DragOverBounds
    clip: true

    onDragEnded: {
        if (contentY < -seuilRafraichir)
            rafraichir()
    }

    ScrollBar.vertical: ScrollBar {}

    // Tabbing to an item out of view scrolls it into view.
    function _montrer(item: Item) {
        let dedans = false
        for (let i = item; i; i = i.parent) {
            if (i === ecranAccueil.contentItem) {
                dedans = true
                break
            }
        }
        if (!dedans)
            return
        const haut = item.mapToItem(ecranAccueil.contentItem, 0, 0).y
        const bas = haut + item.height
        if (haut - 16 < contentY)
            contentY = Math.max(0, haut - 16)
        else if (bas + 16 > contentY + height)
            contentY = Math.min(Math.max(0, contentHeight - height), bas + 16 - height)
    }

    Connections {
        target: ecranAccueil.Window.window
        function onActiveFocusItemChanged() {
            const item = ecranAccueil.Window.activeFocusItem
            if (item)
                ecranAccueil._montrer(item)
        }
    }

    // The pull-to-refresh cue, above the content while it is pulled down.
    Symbole {
        objectName: "repereRafraichir"
        x: (ecranAccueil.width - width) / 2
        y: -ecranAccueil.contentY / 2 - height / 2
        visible: ecranAccueil.contentY < -8
        nom: "refresh"
        taille: 24
        couleur: ecranAccueil.couleurs.primary
        opacity: Math.min(1, -ecranAccueil.contentY / ecranAccueil.seuilRafraichir)
        rotation: Math.min(1, -ecranAccueil.contentY / ecranAccueil.seuilRafraichir) * 270
        parent: ecranAccueil
    }

    ColumnLayout {
        id: colonne

        x: ecranAccueil.marge + Math.max(0, (ecranAccueil.width - 2 * ecranAccueil.marge - width) / 2)
        y: ecranAccueil.marge
        width: Math.min(ecranAccueil.width - 2 * ecranAccueil.marge, 1200)
        spacing: 16

        // ---- banner ----
        Rectangle {
            id: banniere

            objectName: "_Banniere"
            Layout.fillWidth: true
            implicitHeight: texteBanniere.implicitHeight + 2 * ecranAccueil.marge
            radius: 16
            color: Theme.statuts.menuFond
            border.width: Theme.sombre ? 1 : 0
            border.color: ecranAccueil.couleurs.border
            clip: true

            // The banner's ink: white on the brand's dark blue, in both modes.
            readonly property color blanc: Theme.statuts.menuTexteActif

            // What the banner's buttons draw with (see BoutonBase): white ink, a light outline.
            QtObject {
                id: encre

                readonly property color primary: banniere.blanc
                readonly property color primaryForeground: banniere.color
                readonly property color textButton: banniere.blanc
                readonly property color foreground: banniere.blanc
                readonly property color border: Theme.voile(banniere.blanc, 0.6)
            }

            // A large faint ring at the right, for depth.
            Rectangle {
                width: 320
                height: 320
                radius: 160
                x: banniere.width - 200
                y: -120
                color: "transparent"
                border.width: 48
                border.color: Theme.voile(banniere.blanc, 0.05)
            }

            Column {
                id: texteBanniere

                x: ecranAccueil.marge
                y: ecranAccueil.marge
                width: banniere.width - 2 * ecranAccueil.marge
                spacing: 6

                Texte {
                    objectName: "salutation"
                    width: parent.width
                    role: RoleTexte.HeadlineSmall
                    color: banniere.blanc
                    // Read once, when the banner is built.
                    text: Etat.accueil.ligneSalutation()
                }
                Texte {
                    objectName: "annee"
                    width: parent.width
                    role: RoleTexte.BodyMedium
                    color: banniere.blanc
                    opacity: 0.85
                    text: ecranAccueil.vue.annee
                }
                Texte {
                    objectName: "message"
                    width: parent.width
                    role: RoleTexte.BodyLarge
                    color: banniere.blanc
                    opacity: 0.95
                    text: ecranAccueil.vue.message
                }
                Item {
                    width: 1
                    height: boutons.visible ? 8 : 0
                }
                Flow {
                    id: boutons

                    objectName: "boutonsBanniere"
                    width: parent.width
                    spacing: 8
                    visible: cta.visible || rapports.visible

                    BoutonPlein {
                        id: cta

                        objectName: "boutonCta"
                        visible: ecranAccueil.vue.afficherCta
                        text: ecranAccueil.vue.ctaLabel
                        symbole: "arrow_forward"
                        couleurs: encre
                        couleurFond: banniere.blanc
                        couleurTexte: banniere.color
                        onClicked: AppRouter.go(ecranAccueil.vue.ctaPath)
                    }
                    BoutonContour {
                        id: rapports

                        objectName: "boutonRapports"
                        visible: ecranAccueil.vue.afficherRapports
                        text: "Rapports"
                        symbole: "download"
                        couleurs: encre
                        couleurTexte: banniere.blanc
                        onClicked: AppRouter.go("/rapports")
                    }
                }
            }
        }

        // ---- to-do ----
        AppCard {
            objectName: "_AFaire"
            Layout.fillWidth: true
            visible: ecranAccueil.vue.aFaire.length > 0
            titre: "À faire"

            Repeater {
                model: ecranAccueil.vue.aFaire

                DashboardLigne {
                    required property var modelData

                    objectName: "ligneAFaire"
                    titre: modelData.label
                    cible: modelData.path
                    debut: Rectangle {
                        width: 36
                        height: 36
                        radius: 8
                        color: Theme.voile(Theme.statuts.alerte, 0.12)

                        Symbole {
                            anchors.centerIn: parent
                            nom: "task_alt"
                            taille: 20
                            couleur: Theme.statuts.alerte
                        }
                    }
                    fin: Symbole {
                        nom: "chevron_right"
                        taille: 20
                        couleur: Theme.couleursPour(Material.theme).muted
                    }
                }
            }
        }

        // ---- key figures ----
        KpiGrid {
            objectName: "_Indicateurs"
            Layout.fillWidth: true
            largeurMin: 190
            tuiles: ecranAccueil.vue.tuiles.map(t => ({
                libelle: t.libelle,
                valeur: t.valeur,
                ton: t.ton,
                icone: t.icone,
                action: t.cible !== "" ? () => AppRouter.go(t.cible) : null
            }))
        }

        // ---- charts: the year's collections against what fell due, and each class's recovery ----
        CarteGraphique {
            objectName: "_GraphiqueMensuel"
            Layout.fillWidth: true
            visible: ecranAccueil.voitGraphiques
            modele: Etat.graphiques.mensuel
            chargement: Etat.graphiques.chargementAnnee
            erreur: Etat.graphiques.erreurAnnee
            onExporter: ecranAccueil._exporter(modele)
        }
        CarteGraphique {
            objectName: "_GraphiqueClasses"
            Layout.fillWidth: true
            visible: ecranAccueil.voitGraphiques
            horizontal: true
            modele: Etat.graphiques.classes
            chargement: Etat.graphiques.chargementAnnee
            erreur: Etat.graphiques.erreurAnnee
            onExporter: ecranAccueil._exporter(modele)
        }

        // ---- largest arrears ----
        AppCard {
            objectName: "_Retards"
            Layout.fillWidth: true
            visible: ecranAccueil.vue.retards.length > 0
            titre: "Retards les plus importants"
            action: BoutonTexte {
                objectName: "voirTous"
                text: "Voir tous"
                onClicked: AppRouter.go("/retards")
            }

            Repeater {
                model: ecranAccueil.vue.retards

                DashboardLigne {
                    required property var modelData

                    objectName: "ligneRetard"
                    titre: modelData.titre
                    sousTitre: modelData.sousTitre
                    montant: modelData.montant
                    ton: Ton.Danger
                    cible: modelData.cible
                }
            }
        }

        // ---- latest payments ----
        AppCard {
            objectName: "_Encaissements"
            Layout.fillWidth: true
            visible: ecranAccueil.vue.paiements.length > 0
            titre: "Derniers encaissements"

            Repeater {
                model: ecranAccueil.vue.paiements

                DashboardLigne {
                    id: lignePaiement

                    required property var modelData
                    property bool enCours: false

                    objectName: "lignePaiement"
                    titre: modelData.titre
                    sousTitre: modelData.sousTitre
                    montant: modelData.montant
                    ton: Ton.Neutre
                    fin: ToolButton {
                        objectName: "rouvrirRecu"
                        enabled: !lignePaiement.enCours
                        focusPolicy: Qt.StrongFocus
                        ToolTip.text: "Rouvrir le reçu"
                        ToolTip.visible: hovered || visualFocus
                        ToolTip.delay: 400
                        Accessible.name: "Rouvrir le reçu"
                        contentItem: Symbole {
                            nom: "picture_as_pdf"
                            taille: 20
                            couleur: Theme.couleursPour(Material.theme).primary
                        }
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        onClicked: {
                            lignePaiement.enCours = true
                            const paiement = lignePaiement.modelData
                            EcouteErreurs.executer(ecranAccueil,
                                                   rappel => Etat.accueil.rouvrirRecu(paiement.id, paiement.numeroRecu, rappel),
                                                   "", () => lignePaiement.enCours = false)
                        }
                    }
                }
            }
        }
    }
}
