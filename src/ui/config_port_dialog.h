#pragma once

#include "ui/config_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace orbilux::ui {

// "Configure Serial Port": the receiver's port, the rate (the host's current one to begin
// with) and where the receiver keeps it.
class CCfgPort : public RecordDialog<SerialPortConfig> {
    Q_OBJECT

public:
    CCfgPort(IUserInterface& ui, int hostBaudIndex, QWidget* parent = nullptr);

    std::optional<SerialPortConfig> Values() override;

private:
    QComboBox* m_port = nullptr;
    QComboBox* m_rate = nullptr;
    QComboBox* m_attribute = nullptr;
};

}  // namespace orbilux::ui
