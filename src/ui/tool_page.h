#pragma once

#include <QGroupBox>
#include <QWidget>
#include <functional>
#include <vector>

#include "tools/ttff_runs.h"
#include "tools/ttff_session.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace orbilux {
class IUserInterface;
class LinkController;
}  // namespace orbilux

namespace orbilux::ui {

// The run times as bars; the geometry comes from LayoutTtffChart, this only paints it.
class TtffChart : public QWidget {
    Q_OBJECT

public:
    explicit TtffChart(QWidget* parent = nullptr);
    void SetRuns(std::vector<TtffRun> runs);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<TtffRun> m_runs;
};

// "TTFF test": mode, runs, timeout and settle time, Start and Stop, the table of runs, the
// summary, the chart and Save CSV. The series runs on its own thread; its rows reach the group
// through the GUI thread. Object names: "ttffMode", "ttffRuns", "ttffTimeout", "ttffSettle",
// "ttffStart", "ttffStop", "ttffSave", "ttffTable", "ttffSummary", "ttffChart". It owns the
// fix watch, which the link must use as its NMEA sink; `inner` gets every call on.
class CTtffGroup : public QGroupBox {
    Q_OBJECT

public:
    CTtffGroup(LinkController& link, INmeaSink* inner, IUserInterface& ui,
               QWidget* parent = nullptr);
    // Stops a series and waits for its thread.
    ~CTtffGroup() override;

    TtffFixWatch& Watch() { return m_watch; }
    // Stops a series and waits until its thread ended: nothing more goes to the receiver.
    void End();

    const std::vector<TtffRun>& Runs() const { return m_runs; }
    bool SaveCsv(const QString& path);

public slots:
    void Start();
    void Stop();
    void ChooseCsvFile();

private:
    // GUI thread.
    void AddRun(const TtffRun& run);
    void Finish(TtffEnd end);
    void ShowSummary(const QString& tail = {});

    LinkController& m_link;
    IUserInterface& m_ui;
    TtffFixWatch m_watch;
    TtffSession m_session{m_link, m_watch};
    TtffOptions m_options;
    std::vector<TtffRun> m_runs;
    QComboBox* m_mode = nullptr;
    QSpinBox* m_runCount = nullptr;
    QSpinBox* m_timeout = nullptr;
    QSpinBox* m_settle = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_save = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_summary = nullptr;
    TtffChart* m_chart = nullptr;
};

// "Tool": the picture of the conversion at (120, 90) with its red left out, and "Kml Convert",
// which shows a fresh multi-file converter modally. Object name of the button: "kmlConvert".
// Between them, once added, the "TTFF test" group.
class CTool : public QWidget {
    Q_OBJECT

public:
    // `openConverter` shows the converter and returns once it closed.
    CTool(std::function<void()> openConverter, QWidget* parent = nullptr);

    // Adds the "TTFF test" group below the picture (see CTtffGroup for `inner`).
    CTtffGroup& AddTtffGroup(LinkController& link, INmeaSink* inner, IUserInterface& ui);
    // Ends a TTFF series under way (before the link closes); nothing without the group.
    void EndTtff();

public slots:
    void KmlConvert();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_openConverter;
    CTtffGroup* m_ttff = nullptr;
};

}  // namespace orbilux::ui
