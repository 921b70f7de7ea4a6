// Draws the brand images: assets/brand/velaro-blason.png (square emblem) and
// assets/brand/velaro-marque.png (emblem and name, about 3:1), on a transparent background.
// Built and run by scripts/brand/render-brand.sh.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

const QColor marine(0x01, 0x1F, 0x56);
const QColor vert(0x01, 0x71, 0x2E);

// The emblem on a 512 × 512 grid: a shield outlined in navy, a check that is also a V,
// its short arm navy and its long arm green.
void dessinerBlason(QPainter &p, const QRectF &cadre)
{
    p.save();
    p.translate(cadre.topLeft());
    p.scale(cadre.width() / 512.0, cadre.height() / 512.0);

    QPainterPath ecu;
    ecu.moveTo(256, 34);
    ecu.cubicTo(318, 66, 384, 80, 448, 82);
    ecu.lineTo(448, 250);
    ecu.cubicTo(448, 372, 364, 446, 256, 486);
    ecu.cubicTo(148, 446, 64, 372, 64, 250);
    ecu.lineTo(64, 82);
    ecu.cubicTo(128, 80, 194, 66, 256, 34);
    ecu.closeSubpath();

    p.setPen(QPen(marine, 30, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(ecu);

    // A thin inner line gives the shield some depth.
    p.setPen(QPen(QColor(0x01, 0x1F, 0x56, 60), 6));
    p.setBrush(Qt::NoBrush);
    p.save();
    p.translate(256, 260);
    p.scale(0.84, 0.84);
    p.translate(-256, -260);
    p.drawPath(ecu);
    p.restore();

    QPainterPath brasCourt;
    brasCourt.moveTo(168, 236);
    brasCourt.lineTo(238, 352);
    p.setPen(QPen(marine, 52, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(brasCourt);

    QPainterPath brasLong;
    brasLong.moveTo(238, 352);
    brasLong.lineTo(352, 150);
    p.setPen(QPen(vert, 52, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(brasLong);

    p.restore();
}

QImage nouvelleImage(int largeur, int hauteur)
{
    QImage image(largeur, hauteur, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        qWarning("usage: render_brand ASSETS_DIR NUNITO_BOLD_TTF");
        return 2;
    }
    const QString dossier = QString::fromLocal8Bit(argv[1]);
    const int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[2]));
    const QString famille = QFontDatabase::applicationFontFamilies(id).value(0, u"Nunito"_s);

    QImage blason = nouvelleImage(512, 512);
    {
        QPainter p(&blason);
        p.setRenderHint(QPainter::Antialiasing);
        dessinerBlason(p, QRectF(0, 0, 512, 512));
    }
    if (!blason.save(dossier + u"/velaro-blason.png"_s))
        return 1;

    // 1080 × 360: the emblem, then the name in heavy navy capitals.
    QImage marque = nouvelleImage(1080, 360);
    {
        QPainter p(&marque);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        dessinerBlason(p, QRectF(0, 30, 300, 300));

        QFont police(famille);
        police.setPixelSize(176);
        police.setWeight(QFont::Bold);
        police.setLetterSpacing(QFont::AbsoluteSpacing, 6);
        QPainterPath nom;
        nom.setFillRule(Qt::WindingFill);
        nom.addText(0, 0, police, u"VELARO"_s);
        // Fit the name between the emblem and the right edge.
        QRectF boite = nom.boundingRect();
        const qreal echelle = (1080 - 8 - 328) / boite.width();
        nom = QTransform::fromScale(echelle, echelle).map(nom);
        boite = nom.boundingRect();
        const qreal x = 328 - boite.left();
        const qreal y = 180 - boite.center().y();
        p.setPen(Qt::NoPen);
        p.setBrush(marine);
        p.drawPath(nom.translated(x, y));

        // A short green rule under the name echoes the check.
        const qreal bas = y + boite.bottom() + 22;
        p.setBrush(vert);
        p.drawRoundedRect(QRectF(332, bas, 128, 14), 7, 7);
    }
    if (!marque.save(dossier + u"/velaro-marque.png"_s))
        return 1;
    return 0;
}
