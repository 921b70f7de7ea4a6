import QtQuick
import Velaro

BoutonBase {
    variante: "contour"
}
