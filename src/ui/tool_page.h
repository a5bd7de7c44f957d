#pragma once

#include <QWidget>
#include <functional>

class QPushButton;

namespace orbilux::ui {

// "Tool": the picture of the conversion at (120, 90) with its red left out, and "Kml Convert",
// which shows a fresh multi-file converter modally. Object name of the button: "kmlConvert".
class CTool : public QWidget {
    Q_OBJECT

public:
    // `openConverter` shows the converter and returns once it closed.
    CTool(std::function<void()> openConverter, QWidget* parent = nullptr);

public slots:
    void KmlConvert();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_openConverter;
};

}  // namespace orbilux::ui
