/*
 * Offers a single edit that starts at 0 and hands its content back as one byte, or as an empty
 * optional when ByteOf yields no value.
 */
#include "ui/config_ele_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orbilux::ui {

CCfgEle::CCfgEle(IUserInterface& ui, QWidget* parent)
    : RecordDialog(ui, QStringLiteral("Configure elevation mask"), parent) {
    m_elevation = Edit("elevation", QStringLiteral("0"));
    Rows().addWidget(new QLabel(QStringLiteral("Elevation:")), 0, 0);
    Rows().addWidget(m_elevation, 0, 1);
}

std::optional<uint8_t> CCfgEle::Values() {
    return ByteOf(*m_elevation, QStringLiteral("Elevation"));
}

}  // namespace orbilux::ui
