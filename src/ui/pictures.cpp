/*
 * Paints the program's pictures in code instead of loading image files. The public functions that
 * return references draw on first use into function-local statics and hand out the same image from
 * then on; field labels and the application icon are drawn anew at each call. Sprites are made
 * from the finished pictures by turning one exact key colour transparent, so the background a
 * drawing function fills in decides what its sprite leaves out.
 */
#include "ui/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>
#include <cstdint>

namespace orbilux::ui {

namespace {

// The sky plot's centre inside the globe picture (a ball of elevation 90 is centred here).
constexpr QPointF kGlobeCentre{81.0, 80.0};
constexpr double kHorizonRadius = 70.0;
constexpr double kEarthRadius = 78.0;

void DrawStars(QPainter& painter, const QSize& size) {
    // A fixed sequence, so the picture is the same on every start.
    uint32_t state = 12345;
    // A linear congruential generator: unsigned overflow wraps by definition, and the upper bits
    // are taken because the low ones repeat quickly. Results run from 0 to 32767.
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    for (int i = 0; i < 60; ++i) {
        const int x = static_cast<int>(next() % size.width());
        const int y = static_cast<int>(next() % size.height());
        // 120 plus 0 to 135 stays within 255, the top of a colour channel.
        const int level = 120 + static_cast<int>(next() % 136);
        painter.setPen(QColor(level, level, level));
        painter.drawPoint(x, y);
    }
}

void DrawEarth(QPainter& painter) {
    // The highlight sits up and left of the centre, at (55, 50). The gradient's radius of 117
    // nearly equals the 40 pixels of that shift plus the disc's 78, so the darkest blue falls at
    // the lower right rim.
    QRadialGradient ocean(kGlobeCentre - QPointF(26, 30), kEarthRadius * 1.5);
    ocean.setColorAt(0.0, QColor(90, 160, 235));
    ocean.setColorAt(0.55, QColor(25, 80, 170));
    ocean.setColorAt(1.0, QColor(5, 20, 70));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ocean);
    painter.drawEllipse(kGlobeCentre, kEarthRadius, kEarthRadius);

    QPainterPath disc;
    disc.addEllipse(kGlobeCentre, kEarthRadius, kEarthRadius);
    painter.save();
    painter.setClipPath(disc);
    painter.setBrush(QColor(60, 130, 60, 210));
    const std::array<QPolygonF, 3> land = {
        QPolygonF{{30, 40}, {62, 22}, {92, 30}, {84, 58}, {60, 70}, {46, 96}, {28, 74}},
        QPolygonF{{104, 52}, {138, 46}, {150, 74}, {132, 102}, {114, 92}, {102, 70}},
        QPolygonF{{66, 112}, {98, 106}, {110, 128}, {90, 150}, {70, 140}},
    };
    for (const QPolygonF& continent : land) {
        painter.drawPolygon(continent);
    }
    // Night side: darken towards the lower right.
    QLinearGradient shade(QPointF(20, 20), QPointF(160, 160));
    shade.setColorAt(0.0, QColor(0, 0, 0, 0));
    shade.setColorAt(1.0, QColor(0, 0, 20, 150));
    painter.setBrush(shade);
    painter.drawEllipse(kGlobeCentre, kEarthRadius, kEarthRadius);
    // Lifts the clip before the rim is drawn: its pen of width 2 covers radii 77 to 79, and the
    // clip at 78 would cut off the outer half.
    painter.restore();

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(150, 200, 255, 160), 2.0));
    painter.drawEllipse(kGlobeCentre, kEarthRadius, kEarthRadius);
}

void DrawSkyRings(QPainter& painter) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 150), 1.0));
    for (int elevation : {0, 30, 60}) {
        // The distance from the centre falls evenly with elevation: 0 gives 70, 30 gives 46.7, 60
        // gives 23.3, and 90 would be the centre itself.
        const double radius = kHorizonRadius * (90 - elevation) / 90.0;
        painter.drawEllipse(kGlobeCentre, radius, radius);
    }
    painter.setPen(QPen(QColor(255, 255, 255, 90), 1.0, Qt::DashLine));
    painter.drawLine(kGlobeCentre - QPointF(kHorizonRadius, 0),
                     kGlobeCentre + QPointF(kHorizonRadius, 0));
    painter.drawLine(kGlobeCentre - QPointF(0, kHorizonRadius),
                     kGlobeCentre + QPointF(0, kHorizonRadius));
}

QImage DrawGlobe() {
    QImage image(kGlobeSize, QImage::Format_RGB32);
    image.fill(QColor(4, 6, 22));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted back to front: the Earth covers the stars behind it, and the rings lie over both.
    DrawStars(painter, kGlobeSize);
    DrawEarth(painter);
    DrawSkyRings(painter);
    return image;
}

QImage DrawRuledPanel() {
    QImage image(kPanelSize, QImage::Format_RGB32);
    QLinearGradient background(0, 0, 0, kPanelSize.height());
    background.setColorAt(0.0, QColor(250, 251, 253));
    background.setColorAt(1.0, QColor(222, 228, 238));
    QPainter painter(&image);
    // A new QImage has undefined pixels, so this fill must cover the whole image.
    painter.fillRect(image.rect(), background);
    painter.setPen(QColor(205, 214, 228));
    for (int y = 4; y < kPanelSize.height(); y += 5) {
        painter.drawLine(0, y, kPanelSize.width() - 1, y);
    }
    return image;
}

QColor BallColourOf(BallColour colour) {
    switch (colour) {
        case BallColour::Blue:
            return QColor(40, 70, 235);
        case BallColour::Green:
            return QColor(30, 185, 45);
        // Red leaves the switch for the last return, which also serves a value outside the enum.
        case BallColour::Red:
            break;
    }
    return QColor(225, 40, 20);
}

QImage DrawBall(BallColour colour) {
    QImage image(kBallSize, QImage::Format_RGB32);
    // WhiteMadeTransparent() later removes this background, so it must be pure white.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = BallColourOf(colour);
    // The half-pixel inset makes room for the pen: for a width w the outline runs from 0.5 to w -
    // 0.5, and the 1-pixel pen then reaches from 0 to w.
    const QRectF bounds(0.5, 0.5, kBallSize.width() - 1.0, kBallSize.height() - 1.0);
    QRadialGradient shine(bounds.center() - QPointF(3.5, 3.5), bounds.width() * 0.7);
    shine.setColorAt(0.0, base.lighter(160));
    shine.setColorAt(0.5, base);
    shine.setColorAt(1.0, base.darker(170));
    painter.setPen(QPen(base.darker(220), 1.0));
    painter.setBrush(shine);
    painter.drawEllipse(bounds);
    return image;
}

// Clears the pixels whose red, green and blue equal the key exactly; alpha is masked out of the
// comparison. A blend of the key with another colour does not match and stays opaque.
QImage KeyColourMadeTransparent(const QImage& picture, QRgb key) {
    QImage sprite = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < sprite.height(); ++y) {
        // The non-const scanLine() detaches shared pixel data, so `picture` stays as it was even
        // if no conversion was needed.
        auto* line = reinterpret_cast<QRgb*>(sprite.scanLine(y));
        for (int x = 0; x < sprite.width(); ++x) {
            if ((line[x] & 0x00FFFFFF) == (key & 0x00FFFFFF)) {
                line[x] = 0;
            }
        }
    }
    return sprite;
}

QImage WhiteMadeTransparent(const QImage& picture) {
    return KeyColourMadeTransparent(picture, qRgb(255, 255, 255));
}

// Leaves its last pen, brush and font set on the painter, so the caller sets its own before
// drawing on.
void DrawTextFile(QPainter& painter, const QRectF& sheet, const QColor& band, const QString& name) {
    const double fold = 9;
    QPainterPath outline;
    outline.moveTo(sheet.topLeft());
    outline.lineTo(sheet.right() - fold, sheet.top());
    outline.lineTo(sheet.right(), sheet.top() + fold);
    outline.lineTo(sheet.bottomRight());
    outline.lineTo(sheet.bottomLeft());
    outline.closeSubpath();
    painter.setPen(QPen(QColor(60, 60, 60), 1.0));
    painter.setBrush(QColor(250, 250, 250));
    painter.drawPath(outline);
    painter.setBrush(QColor(210, 210, 210));
    painter.drawPolygon(QPolygonF({QPointF(sheet.right() - fold, sheet.top()),
                                   QPointF(sheet.right() - fold, sheet.top() + fold),
                                   QPointF(sheet.right(), sheet.top() + fold)}));
    painter.setPen(QPen(QColor(150, 150, 150), 1.0));
    // For a sheet from 3.5 to 53.5 the lines lie at 17.5, 21.5, 25.5, 29.5 and 33.5, ending above
    // the band, which starts at 39.5.
    for (double y = sheet.top() + 14; y < sheet.bottom() - 16; y += 4) {
        painter.drawLine(QPointF(sheet.left() + 5, y), QPointF(sheet.right() - 5, y));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(band);
    // The band sticks out 8 pixels on both sides: a sheet 36 wide gets a band of 52.
    const QRectF label(sheet.left() - 8, sheet.bottom() - 14, sheet.width() + 16, 12);
    painter.drawRect(label);
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(9);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(label, Qt::AlignCenter, name);
}

// The arrays in BallPicture() and BallSprite() list Blue, Green, Red, so the enumerators must
// count 0, 1, 2 in that order.
int ColourIndex(BallColour colour) {
    return static_cast<int>(colour);
}

// A text file, an arrow and a KML file on pure red, the key colour the Tool page leaves out.
QImage DrawKmlConversion() {
    QImage image(kKmlConversionSize, QImage::Format_RGB32);
    image.fill(kKmlConversionKey);
    QPainter painter(&image);
    // Smoothed edges would mix with the red key, fail the exact match and leave a reddish fringe
    // in the sprite.
    painter.setRenderHint(QPainter::Antialiasing, false);
    DrawTextFile(painter, QRectF(10.5, 3.5, 36, 50), QColor(40, 90, 170),
                 QStringLiteral("nmea.txt"));
    DrawTextFile(painter, QRectF(105.5, 3.5, 36, 50), QColor(30, 130, 60),
                 QStringLiteral("nmea.kml"));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 70, 70));
    painter.drawPolygon(
        QPolygonF({QPointF(58, 24), QPointF(80, 24), QPointF(80, 17), QPointF(94, 29),
                   QPointF(80, 41), QPointF(80, 34), QPointF(58, 34)}));
    return image;
}

}  // namespace

// The first call draws text, and Qt's fonts need an existing QGuiApplication, so call this only
// after the application object is made.
const QImage& KmlConversionPicture() {
    static const QImage picture = DrawKmlConversion();
    return picture;
}

const QImage& KmlConversionSprite() {
    static const QImage sprite =
        KeyColourMadeTransparent(KmlConversionPicture(), kKmlConversionKey);
    return sprite;
}

const QImage& GlobePicture() {
    static const QImage globe = DrawGlobe();
    return globe;
}

const QImage& RuledPanelPicture() {
    static const QImage panel = DrawRuledPanel();
    return panel;
}

const QImage& BallPicture(BallColour colour) {
    static const std::array<QImage, 3> balls = {
        DrawBall(BallColour::Blue), DrawBall(BallColour::Green), DrawBall(BallColour::Red)};
    return balls[ColourIndex(colour)];
}

const QImage& BallSprite(BallColour colour) {
    static const std::array<QImage, 3> sprites = {
        WhiteMadeTransparent(BallPicture(BallColour::Blue)),
        WhiteMadeTransparent(BallPicture(BallColour::Green)),
        WhiteMadeTransparent(BallPicture(BallColour::Red))};
    return sprites[ColourIndex(colour)];
}

QImage FieldLabelPicture(const QString& words) {
    QImage image(kFieldLabelSize, QImage::Format_RGB32);
    QLinearGradient bar(0, 0, 0, kFieldLabelSize.height());
    bar.setColorAt(0.0, QColor(70, 115, 220));
    bar.setColorAt(1.0, QColor(20, 50, 150));
    QPainter painter(&image);
    painter.fillRect(image.rect(), bar);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(12);
    font.setItalic(true);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect().adjusted(6, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, words);
    return image;
}

QIcon ApplicationIcon() {
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage& globe = GlobePicture();
    QPainterPath disc;
    disc.addEllipse(QPointF(32, 32), 30, 30);
    // Pixels outside the disc stay transparent, which makes the icon round.
    painter.setClipPath(disc);
    painter.drawImage(QRectF(-2, -1, 66, 68), globe);
    // The ball's rectangle reaches past the disc: its corner (57, 8) is about 35 pixels from the
    // centre, against a radius of 30. The clip is lifted so that the ball stays whole.
    painter.setClipping(false);
    painter.drawImage(QRectF(36, 8, 21, 20), BallSprite(BallColour::Blue));
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace orbilux::ui
