#pragma once

#include <QTimer>
#include <QWidget>
#include <atomic>
#include <optional>
#include <thread>

#include "tools/geodetic.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace orbilux {
class IUserInterface;
class ScatterPoints;
}  // namespace orbilux

namespace orbilux::ui {

// The plot of the Scatter page: the grid, its labels and the fixes as dots, east/north in metres
// (ENU) or longitude/latitude (LLA). Its coordinates are the grid's own (frame 100-300 by
// 40-240) shifted left by kShiftX, so nothing left of the labels takes room.
class ScatterPlot : public QWidget {
    Q_OBJECT

public:
    static constexpr int kShiftX = 50;

    ScatterPlot(const ScatterPoints& points, QWidget* parent = nullptr);

    void SetLla(bool lla) { m_lla = lla; }
    bool Lla() const { return m_lla; }
    void SetMetreScale(int metres) { m_metreScale = metres; }
    void SetArcScale(int seconds) { m_arcScale = seconds; }
    void SetShowPoints(bool show) { m_showPoints = show; }
    // The position the LLA plot centres on; without one, the first current position painted.
    void SetLlaCentre(std::optional<GeodeticPosition> centre) { m_llaCentre = centre; }

    // Where a point of the grid's coordinates lands in this widget.
    static QPoint WidgetPoint(double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ScatterPoints& m_points;
    bool m_lla = false;
    int m_metreScale = 1;
    int m_arcScale = 1;
    bool m_showPoints = true;
    std::optional<GeodeticPosition> m_llaCentre;
};

// The Scatter page: fixes around an origin as a plot, with the latest fix's east, north and up
// from the origin and the "2D RMS" and "CEP 50%" of all points. The points come from the link's
// reader (whichever page shows) or from "Load NMEA..."; the page refreshes itself a few times a
// second when they changed. Controls carry object names ("scatterEast", "scatterNorth",
// "scatterUp", "scatterRms", "scatterCep", "scatterMetreScale", "scatterArcScale",
// "scatterCoor", "scatterSetOrigin", "scatterClear", "scatterLoad", "scatterShow",
// "scatterPlot").
class CScatter : public QWidget {
    Q_OBJECT

public:
    CScatter(ScatterPoints& points, IUserInterface& ui, QWidget* parent = nullptr);
    ~CScatter() override;

    // Reads the fixes of `path` off the GUI thread and puts them in place of the points.
    void LoadNmea(const QString& path);
    bool Loading() const { return m_loader.joinable() && !m_loadEnded; }

public slots:
    void Refresh();
    void SetOrigin();
    void Clear();
    void ChooseNmeaFile();

private:
    void MetreScaleChosen(int index);
    void ArcScaleChosen(int index);
    void CoordinatesChosen(int index);
    void LoadEnded(bool read, const QString& error, int fixes, const QString& path);

    ScatterPoints& m_points;
    IUserInterface& m_ui;
    QLineEdit* m_east = nullptr;
    QLineEdit* m_north = nullptr;
    QLineEdit* m_up = nullptr;
    QLineEdit* m_rms = nullptr;
    QLineEdit* m_cep = nullptr;
    QComboBox* m_metreScale = nullptr;
    QComboBox* m_arcScale = nullptr;
    QComboBox* m_coordinates = nullptr;
    QPushButton* m_setOrigin = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_load = nullptr;
    QCheckBox* m_show = nullptr;
    ScatterPlot* m_plot = nullptr;
    QTimer m_refresh;
    uint64_t m_shownRevision = ~uint64_t{0};
    std::thread m_loader;
    std::atomic<bool> m_loadEnded{true};
};

}  // namespace orbilux::ui
