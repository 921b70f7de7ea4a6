import QtQuick
import Velaro

// The signed-in workspace: one shell whose content follows the route.
AppShell {
    contenu: ecrans.pour(AppRouter.ecran)

    EcransShell {
        id: ecrans
    }
}
