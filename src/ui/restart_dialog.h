#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <iosfwd>

#include "protocol/system_restart.h"

class QComboBox;
class QLineEdit;

namespace orbilux {
class IUserInterface;
}

namespace orbilux::ui {

// What the opener fixes before the dialog shows: 0 lets the user pick the start mode (the
// date, time and position greyed until a restart mode is picked), 2 is a warm start with the
// mode list fixed and the fields open.
inline constexpr uint8_t kPresetFreeChoice = StartNoChange;
inline constexpr uint8_t kPresetWarmStart = StartWarm;

// "System Restart": start mode, UTC date and time, approximate position. Set validates the
// fields in order (the first refusal is shown and the dialog stays open), then hands the
// parameters to the start handler, which sends them on a worker, and closes with OK.
class CSysRestartDlg : public QDialog {
    Q_OBJECT

public:
    CSysRestartDlg(IUserInterface& ui, uint8_t preset, std::time_t now, QWidget* parent = nullptr);

    void SetStartHandler(std::function<void(const RestartParameters&)> start) {
        m_start = std::move(start);
    }
    // Where the values read on Set are echoed; standard output unless replaced.
    void SetDiagnostics(std::ostream& out) { m_diagnostics = &out; }

    RestartForm Form() const;

public slots:
    void Set();
    // The mode list closed on `index`: the first entry greys the nine fields, any other opens them.
    void ModeChosen(int index);

private:
    QComboBox* AddNumberList(const char* name, int first, int last, int selected);
    QLineEdit* AddEdit(const char* name, const std::string& text);
    void SetFieldsEnabled(bool enabled);

    IUserInterface& m_ui;
    std::ostream* m_diagnostics;
    std::function<void(const RestartParameters&)> m_start;
    QComboBox* m_mode = nullptr;
    QLineEdit* m_year = nullptr;
    QComboBox* m_month = nullptr;
    QComboBox* m_day = nullptr;
    QComboBox* m_hour = nullptr;
    QComboBox* m_minute = nullptr;
    QComboBox* m_second = nullptr;
    QLineEdit* m_latitude = nullptr;
    QLineEdit* m_longitude = nullptr;
    QLineEdit* m_altitude = nullptr;
};

}  // namespace orbilux::ui
