import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Material
import Velaro

// Shows an asynchronous holder's value, watching the holder while this view exists:
// 1. loading with no data yet: `vueChargement`, else a SkeletonList of 6 rows;
// 2. an error with no data: ErrorState with the holder's error and "Réessayer";
// 3. otherwise the data (current, or kept during a reload or after a failed one): `vueVide`
//    when `estVide` and `vueVide` are both given and estVide(data) holds, else `vue`.
// After a failed reload the kept data are topped by a small error line with "Réessayer", so
// that they do not pass for current ones.
Item {
    id: vueAsync

    property AsyncHolder holder: null
    // Built with the data: its root declares `required property var donnees` (updated in place
    // when new data arrive).
    property Component vue
    // function(donnees) → bool; with `vueVide`, shows that view for empty data.
    property var estVide: null
    property Component vueVide
    property Component vueChargement

    // "Réessayer" in the error panel or the error line. The holder loads again unless
    // `invaliderAuReessai` is false (a handler of the screen runs in addition, never instead).
    signal reessayer()
    property bool invaliderAuReessai: true
    onReessayer: {
        if (invaliderAuReessai && holder)
            holder.invalidate()
    }

    readonly property bool _avecDonnees: holder !== null && holder.hasData
    readonly property bool _enErreur: holder !== null && holder.hasError
    readonly property var _donnees: holder !== null && holder.hasData ? holder.data : undefined
    // "chargement", "erreur", "vide" or "donnees"; read from the holder itself, never from the
    // properties above, which may not follow a change of holder yet.
    readonly property string etat: {
        const h = holder
        if (!h || !h.hasData)
            return h && h.hasError && !h.loading ? "erreur" : "chargement"
        if (typeof estVide === "function" && vueVide && estVide(h.data))
            return "vide"
        return "donnees"
    }
    // The view built from the data, while it is shown.
    readonly property Item element: _element

    property Item _element: null
    property AsyncHolder _observe: null
    property bool _pret: false

    implicitWidth: zone.implicitWidth
    implicitHeight: (ligneErreur.visible ? ligneErreur.implicitHeight + 8 : 0) + zone.implicitHeight

    function _suivre() {
        if (_observe === holder)
            return
        if (_observe)
            _observe.unwatch()
        _observe = holder
        if (_observe)
            _observe.watch()
    }

    function _majVue() {
        if (etat !== "donnees" || !vue) {
            if (_element) {
                _element.destroy()
                _element = null
            }
            return
        }
        if (_element) {
            _element.donnees = holder.data
            return
        }
        const item = vue.createObject(zone, { donnees: holder.data })
        if (!item)
            return
        item.width = Qt.binding(() => zone.width)
        item.height = Qt.binding(() => zone.height)
        _element = item
    }

    onHolderChanged: {
        if (_pret)
            _suivre()
    }
    onEtatChanged: _majVue()
    on_DonneesChanged: _majVue()
    onVueChanged: {
        if (_element) {
            _element.destroy()
            _element = null
        }
        _majVue()
    }
    Component.onCompleted: {
        _pret = true
        _suivre()
        _majVue()
    }
    Component.onDestruction: {
        if (_observe)
            _observe.unwatch()
        _observe = null
    }

    // A reload failed: the error, small, above the data it did not replace.
    RowLayout {
        id: ligneErreur

        objectName: "ligneErreur"
        width: parent.width
        visible: vueAsync._avecDonnees && vueAsync._enErreur
        spacing: 8

        Symbole {
            nom: "error_outline"
            taille: 16
            couleur: Theme.couleurTonPour(Ton.Danger, vueAsync.Material.theme)
        }
        Texte {
            objectName: "texteLigneErreur"
            Layout.fillWidth: true
            role: RoleTexte.BodySmall
            text: vueAsync._enErreur ? vueAsync.holder.error : ""
            color: Theme.couleurTonPour(Ton.Danger, vueAsync.Material.theme)
        }
        BoutonTexte {
            objectName: "reessayerLigne"
            text: "Réessayer"
            symbole: "refresh"
            enCours: vueAsync.holder !== null && vueAsync.holder.loading
            onClicked: vueAsync.reessayer()
        }
    }

    Item {
        id: zone

        y: ligneErreur.visible ? ligneErreur.height + 8 : 0
        width: parent.width
        height: Math.max(0, parent.height - y)
        implicitWidth: vueAsync._element ? vueAsync._element.implicitWidth
                     : autre.active ? autre.implicitWidth
                     : erreurAsync.visible ? erreurAsync.implicitWidth : squeletteAsync.implicitWidth
        implicitHeight: vueAsync._element ? vueAsync._element.implicitHeight
                      : autre.active ? autre.implicitHeight
                      : erreurAsync.visible ? erreurAsync.implicitHeight : squeletteAsync.implicitHeight

        SkeletonList {
            id: squeletteAsync

            objectName: "squeletteAsync"
            width: parent.width
            // Within the view's height when it has one: the rows past it are cut.
            height: parent.height > 0 ? Math.min(implicitHeight, parent.height) : implicitHeight
            clip: true
            lignes: 6
            visible: vueAsync.etat === "chargement" && !vueAsync.vueChargement
        }

        ErrorState {
            id: erreurAsync

            objectName: "erreurAsync"
            anchors.fill: parent
            visible: vueAsync.etat === "erreur"
            message: visible ? vueAsync.holder.error : ""
            onReessayer: vueAsync.reessayer()
        }

        // The screen's own empty or loading view.
        Loader {
            id: autre

            anchors.fill: parent
            active: vueAsync.etat === "vide" || (vueAsync.etat === "chargement" && vueAsync.vueChargement !== null)
            sourceComponent: vueAsync.etat === "vide" ? vueAsync.vueVide : vueAsync.vueChargement
        }
    }
}
