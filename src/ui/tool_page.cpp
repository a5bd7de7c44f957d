#include "ui/tool_page.h"

#include <QPainter>
#include <QPushButton>

#include "ui/dialog_units.h"
#include "ui/pictures.h"

namespace orbilux::ui {

namespace {

constexpr QSize kPageDlu{297, 276};
constexpr QPoint kPicturePosition{120, 90};

}  // namespace

CTool::CTool(std::function<void()> openConverter, QWidget* parent)
    : QWidget(parent), m_openConverter(std::move(openConverter)) {
    setObjectName(QStringLiteral("toolPage"));
    setFixedSize(DluSize(kPageDlu.width(), kPageDlu.height()));
    auto* button = new QPushButton(QStringLiteral("Kml Convert"), this);
    button->setObjectName(QStringLiteral("kmlConvert"));
    button->setGeometry(DluRect(20, 200, 257, 20));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, &CTool::KmlConvert);
}

void CTool::KmlConvert() {
    if (m_openConverter) {
        m_openConverter();
    }
}

void CTool::paintEvent(QPaintEvent*) {
    // Qt paints through a back buffer, so the sprite over the background shows without flicker.
    QPainter painter(this);
    painter.drawImage(kPicturePosition, KmlConversionSprite());
}

}  // namespace orbilux::ui
