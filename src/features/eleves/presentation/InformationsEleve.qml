import QtQuick
import Velaro

// The information card: student number, class, enrolment date, guardian.
AppCard {
    id: carte

    objectName: "_Informations"
    titre: "Informations"

    // An EleveDetail.
    property var detail

    readonly property var _eleve: detail.eleve
    readonly property var _lignes: {
        const l = [{ libelle: "Matricule", valeur: _eleve.matricule !== "" ? _eleve.matricule : "—" }]
        if (detail.classeNom !== "")
            l.push({ libelle: "Classe", valeur: detail.classeNom })
        l.push({ libelle: "Date d’inscription", valeur: DateFormat.formatDateIso(detail.inscription.dateInscription) })
        l.push({ libelle: "Parent / urgence",
                 valeur: [_eleve.parentLien, _eleve.parentNom, _eleve.parentTelephone].filter(t => t !== "").join(" · ") })
        return l
    }

    Column {
        id: liste

        spacing: 10

        Repeater {
            model: carte._lignes.length

            onItemAdded: (index, item) => {
                const ligne = item as LigneInformation
                ligne.width = Qt.binding(() => liste.width)
                ligne.libelle = Qt.binding(() => carte._lignes[index]?.libelle ?? "")
                ligne.valeur = Qt.binding(() => carte._lignes[index]?.valeur ?? "")
            }

            LigneInformation {}
        }
    }
}
