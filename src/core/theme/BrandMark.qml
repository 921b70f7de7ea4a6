import QtQuick

// The brand image. `variante`: "marque" (wordmark) or "blason" (square emblem). Give it a
// height; the width follows the image. Without the image, the name is written instead.
Item {
    id: marque

    property string variante: "marque"
    property url source: variante === "blason" ? "qrc:/assets/brand/velaro-blason.png"
                                               : "qrc:/assets/brand/velaro-marque.png"
    readonly property bool enRepli: image.status === Image.Error || image.status === Image.Null

    implicitHeight: 40
    implicitWidth: enRepli ? repli.implicitWidth
                           : image.implicitHeight > 0 ? Math.round(height * image.implicitWidth / image.implicitHeight)
                                                      : height

    Image {
        id: image
        anchors.fill: parent
        source: marque.source
        fillMode: Image.PreserveAspectFit
        horizontalAlignment: Image.AlignLeft
        smooth: true
        mipmap: true
        visible: !marque.enRepli
    }

    Text {
        id: repli
        anchors.verticalCenter: parent.verticalCenter
        visible: marque.enRepli
        text: "VELARO"
        color: "#011F56"
        font.family: "Nunito"
        font.weight: 800
        font.pixelSize: Math.max(1, 0.28 * marque.height)
    }
}
