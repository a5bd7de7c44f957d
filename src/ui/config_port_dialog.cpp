/*
 * Offers a port, a rate and an attribute as three lists, under a note on what the request does,
 * and returns the chosen positions as a SerialPortConfig.
 */
#include "ui/config_port_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "link/baud_rates.h"

namespace orbilux::ui {

CCfgPort::CCfgPort(IUserInterface& ui, int hostBaudIndex, QWidget* parent)
    : RecordDialog(ui, QStringLiteral("Configure Serial Port"), parent) {
    auto* note = new QLabel(QStringLiteral(
        "This is a request message which will configure the serial Com Port, Baudrate."));
    Body().addWidget(note);
    QStringList rates;
    for (const int rate : kBaudRates) {
        rates << QString::number(rate);
    }
    m_port = List("port", {QStringLiteral("COM1"), QStringLiteral("COM2")}, 0);
    // The rates are listed in kBaudRates order, so hostBaudIndex must be an index into that table,
    // not a rate in baud.
    m_rate = List("baudrate", rates, hostBaudIndex);
    m_attribute = List("attribute", AttributeItems(), 0);
    Rows().addWidget(new QLabel(QStringLiteral("Port:")), 0, 0);
    Rows().addWidget(m_port, 0, 1);
    Rows().addWidget(new QLabel(QStringLiteral("Baudrate:")), 1, 0);
    Rows().addWidget(m_rate, 1, 1);
    Rows().addWidget(new QLabel(QStringLiteral("Attribute:")), 2, 0);
    Rows().addWidget(m_attribute, 2, 1);
}

std::optional<SerialPortConfig> CCfgPort::Values() {
    // Positions are stored, not the shown texts: COM2 gives port 1, and the rate is its index in
    // kBaudRates. Reordering a list would change what the record means.
    return SerialPortConfig{static_cast<uint8_t>(m_port->currentIndex()),
                            static_cast<uint8_t>(m_rate->currentIndex()),
                            static_cast<uint8_t>(m_attribute->currentIndex())};
}

}  // namespace orbilux::ui
