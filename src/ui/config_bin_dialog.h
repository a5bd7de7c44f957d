#pragma once

#include <array>
#include <iterator>

#include "ui/config_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace orbilux::ui {

// "Configure binary output": one check box per binary navigation message, all off to begin
// with.
class CCfgBin : public RecordDialog<BinaryOutputConfig> {
    Q_OBJECT

public:
    explicit CCfgBin(IUserInterface& ui, QWidget* parent = nullptr);

    std::optional<BinaryOutputConfig> Values() override;

private:
    std::array<QCheckBox*, std::size(kBinaryOutputNames)> m_boxes{};
};

}  // namespace orbilux::ui
