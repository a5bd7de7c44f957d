#pragma once

#include <QWidget>

#include "nmea/sky_view_layout.h"

namespace orbilux::ui {

// The View page's drawn area: the globe and bar panel with the compass letters, and over them
// the satellites of the last refresh. Lies behind the page's controls, in page coordinates;
// every paint draws everything from the layout it was given on the GUI thread.
class SkyViewWidget : public QWidget {
public:
    explicit SkyViewWidget(QWidget* parent = nullptr);

    void ShowSatellites(SkyViewLayout layout);
    const SkyViewLayout& Shown() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SkyViewLayout m_layout;
};

}  // namespace orbilux::ui
