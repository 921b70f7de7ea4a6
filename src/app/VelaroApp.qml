import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: fenetre
    title: "VELARO"
    width: 1280
    height: 800
    visible: true
}
