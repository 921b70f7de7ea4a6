import QtQuick
import Velaro

// The screens of the shell's routes, by the route table's names. A screen not built yet shows
// the coming-soon page.
QtObject {
    readonly property Component conflits: Component {
        SyncConflitsPage {}
    }
    readonly property Component dashboard: Component {
        DashboardPage {}
    }
    readonly property Component eleves: Component {
        ElevesListPage {}
    }
    readonly property Component eleveDetail: Component {
        EleveDetailPage {}
    }
    readonly property Component retards: Component {
        RetardsPage {}
    }
    readonly property Component rapports: Component {
        RapportsPage {}
    }
    readonly property Component audit: Component {
        AuditPage {}
    }
    readonly property Component caisse: Component {
        CaissePage {}
    }
    readonly property Component clotures: Component {
        CloturesPage {}
    }
    readonly property Component classes: Component {
        ClassesPage {}
    }
    readonly property Component classeDetail: Component {
        ClasseDetailPage {}
    }
    readonly property Component frais: Component {
        FraisPage {}
    }
    readonly property Component utilisateurs: Component {
        UtilisateursPage {}
    }
    readonly property Component parametres: Component {
        ParametresPage {}
    }
    readonly property Component aVenir: Component {
        PageAVenir {
            chemin: AppRouter.chemin
        }
    }

    function pour(ecran: string): Component {
        switch (ecran) {
        case "SyncConflitsPage":
            return conflits
        case "DashboardPage":
            return dashboard
        case "ElevesListPage":
            return eleves
        case "EleveDetailPage":
            return eleveDetail
        case "RetardsPage":
            return retards
        case "RapportsPage":
            return rapports
        case "AuditPage":
            return audit
        case "CaissePage":
            return caisse
        case "CloturesPage":
            return clotures
        case "ClassesPage":
            return classes
        case "ClasseDetailPage":
            return classeDetail
        case "FraisPage":
            return frais
        case "UtilisateursPage":
            return utilisateurs
        case "ParametresPage":
            return parametres
        default:
            return aVenir
        }
    }
}
