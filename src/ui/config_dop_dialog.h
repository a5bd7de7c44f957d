#pragma once

#include "ui/config_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace orbilux::ui {

// "Configure DOP": the mask's mode (a list without typing, so a mode is always chosen) and the
// three thresholds.
class CCfgDop : public RecordDialog<DopMaskConfig> {
    Q_OBJECT

public:
    explicit CCfgDop(IUserInterface& ui, QWidget* parent = nullptr);

    std::optional<DopMaskConfig> Values() override;

private:
    QComboBox* m_mode = nullptr;
    QLineEdit* m_gdop = nullptr;
    QLineEdit* m_pdop = nullptr;
    QLineEdit* m_hdop = nullptr;
};

}  // namespace orbilux::ui
