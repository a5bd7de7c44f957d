/*
 * Declares a one-field form whose result is a single byte, or an empty optional when the entry
 * gives none.
 */
#pragma once

#include "ui/config_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace orbilux::ui {

// "Configure elevation mask": whole degrees.
class CCfgEle : public RecordDialog<uint8_t> {
    Q_OBJECT

public:
    explicit CCfgEle(IUserInterface& ui, QWidget* parent = nullptr);

    std::optional<uint8_t> Values() override;

private:
    QLineEdit* m_elevation = nullptr;
};

}  // namespace orbilux::ui
