import QtQuick
import Velaro

// The home screen of an establishment ("/dashboard"), inside the shell, without a page header of
// its own: the synthesis of `dashboardProvider` as a greeting banner, a to-do card, key figures,
// the largest arrears and the latest payments. Pulling the content down or F5 fetches it again.
Item {
    id: page

    objectName: "DashboardPage"

    Shortcut {
        sequence: "F5"
        onActivated: Etat.dashboardProvider.invalidate()
    }

    AsyncView {
        anchors.fill: parent
        holder: Etat.dashboardProvider
        vue: Component {
            DashboardContenu {
                onRafraichir: Etat.dashboardProvider.invalidate()
            }
        }
        vueChargement: Component {
            DashboardSquelette {}
        }
    }
}
