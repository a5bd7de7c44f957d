/*
 * Builds a form with a mode list and three threshold edits, and turns the entries into a
 * DopMaskConfig. The constructor creates and places the fields; Values() reads them back and
 * returns a record only when all three thresholds gave a byte.
 */
#include "ui/config_dop_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/form_layout.h"

namespace orbilux::ui {

CCfgDop::CCfgDop(IUserInterface& ui, QWidget* parent)
    : RecordDialog(ui, QStringLiteral("Configure DOP"), parent) {
    QStringList modes;
    for (const char* name : kDopModeNames) {
        modes << QLatin1String(name);
    }
    m_mode = List("dop", modes, DopDisable);
    Rows().addWidget(new QLabel(QStringLiteral("DOP")), 0, 0);
    Rows().addWidget(m_mode, 0, 1);
    m_gdop = Edit("gdop", QStringLiteral("0"));
    m_pdop = Edit("pdop", QStringLiteral("0"));
    m_hdop = Edit("hdop", QStringLiteral("0"));
    QGridLayout* grid = nullptr;
    QGroupBox* thresholds = Group(QStringLiteral("Configure DOP threshold"), grid);
    AddRow(grid, 0, QStringLiteral("GDOP:"), m_gdop);
    AddRow(grid, 1, QStringLiteral("PDOP"), m_pdop);
    AddRow(grid, 2, QStringLiteral("HDOP:"), m_hdop);
    Body().addWidget(thresholds);
}

std::optional<DopMaskConfig> CCfgDop::Values() {
    const auto gdop = ByteOf(*m_gdop, QStringLiteral("GDOP"));
    // Each threshold is read only if the one before gave a value: if PDOP fails, HDOP is not read
    // and the result is empty.
    const auto pdop = gdop ? ByteOf(*m_pdop, QStringLiteral("PDOP")) : std::nullopt;
    const auto hdop = pdop ? ByteOf(*m_hdop, QStringLiteral("HDOP")) : std::nullopt;
    if (!hdop) {
        return std::nullopt;
    }
    // The list position is stored as the mode, so kDopModeNames must keep the order of the mode
    // values.
    return DopMaskConfig{static_cast<uint8_t>(m_mode->currentIndex()), *gdop, *pdop, *hdop};
}

}  // namespace orbilux::ui
