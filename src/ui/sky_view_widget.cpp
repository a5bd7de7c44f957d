/*
 * Paints a globe, a panel of bars and the satellites over them from a layout computed elsewhere;
 * nothing here works out a position. ShowSatellites() stores the layout and asks for a repaint,
 * and paintEvent() then draws the background first and the satellites after it, in layout order.
 * The helpers share one QPainter and its state, so each sets the pen it needs, while the number
 * font is set once before the satellites and must be put back by a helper that changes it.
 */
#include "ui/sky_view_widget.h"

#include <QPainter>
#include <algorithm>

#include "ui/pictures.h"

namespace orbilux::ui {

namespace {

constexpr QPoint kPanelAt{5, 190};
constexpr int kPanelCopyWidth = 439;
constexpr QPoint kGlobeAt{10, 10};
// Room for a label drawn from its top-left corner.
constexpr QSize kTextBox{40, 20};

QColor ToQColor(const Rgb& rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

QFont CompassFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Arial Black"), QStringLiteral("DejaVu Sans")});
    font.setWeight(QFont::Black);
    // 10 points at 96 dpi: the drawn area is laid out in pixels, so the letters are too.
    font.setPixelSize(13);
    return font;
}

QFont NumberFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Impact"), QStringLiteral("DejaVu Sans Condensed"),
                      QStringLiteral("DejaVu Sans")});
    font.setBold(true);
    font.setPixelSize(12);
    return font;
}

// `at` is the text's top-left corner, not its baseline. TextDontClip lets a text larger than the
// box run on to the right and downwards instead of being cut.
void DrawText(QPainter& painter, const PixelPoint& at, const Rgb& colour, const QString& text) {
    painter.setPen(ToQColor(colour));
    painter.drawText(QRect(QPoint(at.x, at.y), kTextBox),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

void DrawBackground(QPainter& painter) {
    // The panel picture is narrower than the strip it backs; its rules simply continue.
    const QImage& panel = RuledPanelPicture();
    // The last copy is cut to the width left over: a picture 200 pixels wide would be drawn at 0,
    // 200 and 400, the last one 39 wide. The step is the picture's width, so that must not be 0.
    for (int x = 0; x < kPanelCopyWidth; x += panel.width()) {
        const int width = std::min(panel.width(), kPanelCopyWidth - x);
        painter.drawImage(kPanelAt + QPoint(x, 0), panel, QRect(0, 0, width, panel.height()));
    }
    painter.drawImage(kGlobeAt, GlobePicture());
    painter.setFont(CompassFont());
    const Rgb white = kWhite;
    DrawText(painter, {87, 9}, white, QStringLiteral("N"));
    DrawText(painter, {165, 86}, white, QStringLiteral("E"));
    DrawText(painter, {12, 86}, white, QStringLiteral("W"));
    DrawText(painter, {88, 161}, white, QStringLiteral("S"));
}

// A QRect made from two points includes both, hence the 1 taken off: left 10 and right 20 cover
// the pixels 10 to 19, a width of 10.
QRect ToQRect(const PixelRect& r) {
    // Drawing calls take the far edges exclusive.
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

void DrawBar(QPainter& painter, const SatelliteDrawing& s) {
    const QRect frame = ToQRect(s.barFrame);
    painter.fillRect(frame, Qt::white);
    painter.setPen(ToQColor(kBarFrameGrey));
    painter.setBrush(Qt::NoBrush);
    // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height, so it
    // is shrunk to keep the outline on the filled area.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    // A bar without height leaves just the empty frame; going on would draw an outline for a bar
    // that is not there.
    if (s.barTop == s.barBase) {
        return;
    }
    const QRect bar = ToQRect({s.barFrame.left, s.barTop, s.barFrame.right, s.barBase});
    painter.fillRect(bar, ToQColor(s.barFill));
    painter.setPen(ToQColor(s.barOutline));
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
}

QFont LetterFont() {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans")});
    font.setBold(true);
    font.setPixelSize(10);
    return font;
}

// The system's ring around the sky ball and its letter beside it.
void DrawSystemMark(QPainter& painter, const SatelliteDrawing& s) {
    painter.setPen(QPen(ToQColor(s.systemColour), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ToQRect(s.ringBox));
    // The caller's font is kept and put back below, because the bar's number and ratio are drawn
    // after this with the same painter.
    const QFont numbers = painter.font();
    painter.setFont(LetterFont());
    DrawText(painter, s.letterPosition, s.systemColour, QString(QChar::fromLatin1(s.systemLetter)));
    painter.setFont(numbers);
}

void DrawSatellite(QPainter& painter, const SatelliteDrawing& s) {
    const QImage& ball = BallSprite(s.ball);
    const QString number = QString::number(s.satellite);
    // A system letter of 0 means no mark: neither ring and letter on the sky nor the coloured
    // strip at the bar.
    const bool marked = s.systemLetter != 0;
    if (s.onSky) {
        painter.drawImage(QPoint(s.skyBall.x, s.skyBall.y), ball);
        DrawText(painter, s.skyNumber, s.numberColour, number);
        if (marked) {
            DrawSystemMark(painter, s);
        }
    }
    // Sky and bar are independent: a satellite may have either, both or neither.
    if (!s.hasBar) {
        return;
    }
    DrawBar(painter, s);
    painter.drawImage(QPoint(s.barBall.x, s.barBall.y), ball);
    DrawText(painter, s.barNumber, s.numberColour, number);
    DrawText(painter, s.ratioPosition, s.ratioColour, QString::fromStdString(s.ratioText));
    if (marked) {
        painter.fillRect(ToQRect(s.barMark), ToQColor(s.systemColour));
    }
}

}  // namespace

SkyViewWidget::SkyViewWidget(QWidget* parent) : QWidget(parent) {
    // Lets clicks pass through to what lies beneath, as the widget only shows.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// update() merely schedules the paint, so of several layouts given before the next paint only the
// last is seen.
void SkyViewWidget::ShowSatellites(SkyViewLayout layout) {
    m_layout = std::move(layout);
    update();
}

void SkyViewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    DrawBackground(painter);
    painter.setFont(NumberFont());
    for (const SatelliteDrawing& satellite : m_layout.satellites) {
        DrawSatellite(painter, satellite);
    }
}

}  // namespace orbilux::ui
