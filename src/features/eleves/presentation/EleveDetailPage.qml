import QtQuick
import Velaro

// Placeholder until the screen lands.
PageAVenir {
    chemin: AppRouter.chemin
}
