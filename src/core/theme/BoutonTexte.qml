import QtQuick
import Velaro

BoutonBase {
    variante: "texte"
}
