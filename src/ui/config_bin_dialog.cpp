/*
 * Shows one check box per binary message and turns the four states into a BinaryOutputConfig when
 * Set is pressed.
 */
#include "ui/config_bin_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <array>
#include <iterator>

namespace orbilux::ui {

CCfgBin::CCfgBin(IUserInterface& ui, QWidget* parent)
    : RecordDialog(ui, QStringLiteral("Configure binary output"), parent) {
    Body().addWidget(new QLabel(QStringLiteral("Checked: enable, Unchecked: disable ")));
    // Object names by position, beside the captions in kBinaryOutputNames. A further caption needs
    // a further name here and another box read in Values.
    constexpr const char* kNames[] = {"ecef", "geodetic", "satellites", "measurements"};
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        m_boxes[i] = new QCheckBox(QLatin1String(kBinaryOutputNames[i]));
        m_boxes[i]->setObjectName(QLatin1String(kNames[i]));
        Body().addWidget(m_boxes[i]);
    }
}

std::optional<BinaryOutputConfig> CCfgBin::Values() {
    // The boxes fill the record's members by position. No combination is refused, so Set always
    // closes this dialog.
    return BinaryOutputConfig{m_boxes[0]->isChecked(), m_boxes[1]->isChecked(),
                              m_boxes[2]->isChecked(), m_boxes[3]->isChecked()};
}

}  // namespace orbilux::ui
