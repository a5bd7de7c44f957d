#pragma once

#include "ui/config_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace orbilux::ui {

// "Configure Message": the output type (NMEA to begin with) and where the receiver keeps it.
class CCfgMsg : public RecordDialog<MessageTypeConfig> {
    Q_OBJECT

public:
    explicit CCfgMsg(IUserInterface& ui, QWidget* parent = nullptr);

    std::optional<MessageTypeConfig> Values() override;

private:
    QComboBox* m_type = nullptr;
    QComboBox* m_attribute = nullptr;
};

}  // namespace orbilux::ui
