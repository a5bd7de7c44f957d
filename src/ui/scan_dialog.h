#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>

#include "ui/progress_display.h"

class QLineEdit;
class QProgressBar;

namespace orbilux::ui {

// The "Scan GPS" window shown while a search runs: what is being tried, an endless bar (5, 10,
// ..., 95, 0, ... on a short timer) and Cancel. It lives on the GUI thread; the search reports
// its status text through the user interface. The timer closes it (accepted) once the search says
// it has finished; Cancel, Escape and the close box reject it, and whoever runs the search then
// cancels it. Controls carry object names ("scanStatus", "scanProgress", "cancel").
class CScanGPSDlg : public QDialog, public IProgressDisplay {
    Q_OBJECT

public:
    static constexpr int kTickMs = 50;
    static constexpr int kStep = 5;
    static constexpr int kLastPosition = 95;

    // `finished` is polled on every tick.
    explicit CScanGPSDlg(std::function<bool()> finished, QWidget* parent = nullptr);

    void SetStatusText(const QString& text) override;
    // The bar shows no real progress: a search cannot know how far it is.
    void SetPercent(int) override {}
    QString StatusText() const;
    int Position() const;

public slots:
    // One timer step: the bar's next position, then closes if the search has finished.
    void Tick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<bool()> m_finished;
    QLineEdit* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QTimer m_timer;
    int m_counter = 0;
};

}  // namespace orbilux::ui
