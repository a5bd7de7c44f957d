#pragma once

#include <QComboBox>

namespace orbilux::ui {

// The port drop-down: "COM1" to "COM100" as the port map shows them (device, and " *" when it
// exists), refreshed when the window shows it (the saved [ports] devices are read after the list
// is made) and each time it opens, so a receiver plugged in meanwhile is marked.
class PortList : public QComboBox {
public:
    explicit PortList(QWidget* parent = nullptr);

    void Refresh();
    void showPopup() override;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace orbilux::ui
