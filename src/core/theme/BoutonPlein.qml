import QtQuick
import Velaro

BoutonBase {
    variante: "plein"
}
