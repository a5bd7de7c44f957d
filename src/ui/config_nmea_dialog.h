#pragma once

#include <array>
#include <iterator>

#include "ui/config_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace orbilux::ui {

// "Configure NMEA Message": the seven sentence intervals (0-255 s) and where the receiver keeps
// them.
class CCfgNMEA : public RecordDialog<NmeaIntervals> {
    Q_OBJECT

public:
    explicit CCfgNMEA(IUserInterface& ui, QWidget* parent = nullptr);

    std::optional<NmeaIntervals> Values() override;

private:
    std::array<QLineEdit*, std::size(kNmeaIntervalFields)> m_intervals{};
    QComboBox* m_attribute = nullptr;
};

}  // namespace orbilux::ui
