#pragma once

#include "ui/config_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace orbilux::ui {

inline constexpr const char* kChooseDatumMessage = "Please choose a datum from the list";

// "Configure datum": one of the 219 datums (the list takes typing, to find one; text that names
// none is refused) and where the receiver keeps it.
class CCfgDatum : public RecordDialog<DatumConfig> {
    Q_OBJECT

public:
    explicit CCfgDatum(IUserInterface& ui, QWidget* parent = nullptr);

    std::optional<DatumConfig> Values() override;

private:
    QComboBox* m_datum = nullptr;
    QComboBox* m_attribute = nullptr;
};

}  // namespace orbilux::ui
