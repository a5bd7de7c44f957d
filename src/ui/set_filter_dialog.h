#pragma once

#include "datalog/log_filter_settings.h"
#include "ui/config_dialog.h"

class QComboBox;
class QLineEdit;

namespace orbilux::ui {

// "Log Configure Control": the data logger's six limits and its two lists, opened on the values
// last set. A typed limit is taken by its leading number ("12abc" is 12, "" is 0), held at the
// signed 32-bit limits rather than wrapped. Object names: "maxTime", "minTime", "maxDistance",
// "minDistance", "maxSpeed", "minSpeed", "dataLog", "fifoMode", "set", "cancel".
class CSetFilterDlg : public RecordDialog<LogFilterSettings> {
    Q_OBJECT

public:
    static constexpr const char* kCaption = "Log Configure Control";

    CSetFilterDlg(IUserInterface& ui, const LogFilterSettings& current, QWidget* parent = nullptr);

    std::optional<LogFilterSettings> Values() override;

private:
    QLineEdit* m_limits[6] = {};
    QComboBox* m_dataLog = nullptr;
    QComboBox* m_fifoMode = nullptr;
};

// A typed limit by the leading-number rule, held at the signed 32-bit limits.
int32_t TypedLimit(const QString& text);

}  // namespace orbilux::ui
