/*
 * Offers an output type list and an attribute list, and packs the two chosen positions into a
 * MessageTypeConfig.
 */
#include "ui/config_msg_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orbilux::ui {

CCfgMsg::CCfgMsg(IUserInterface& ui, QWidget* parent)
    : RecordDialog(ui, QStringLiteral("Configure Message"), parent) {
    QStringList types;
    for (const char* name : kOutputTypeNames) {
        types << QLatin1String(name);
    }
    m_type = List("type", types, OutputNmea);
    m_attribute = List("attribute", AttributeItems(), 0);
    Rows().addWidget(new QLabel(QStringLiteral("Type:")), 0, 0);
    Rows().addWidget(m_type, 0, 1);
    Rows().addWidget(new QLabel(QStringLiteral("Attributes:")), 1, 0);
    Rows().addWidget(m_attribute, 1, 1);
}

std::optional<MessageTypeConfig> CCfgMsg::Values() {
    // The positions are the stored values, so the order of kOutputTypeNames and AttributeItems()
    // matters. No text is parsed, so this never returns an empty optional.
    return MessageTypeConfig{static_cast<uint8_t>(m_type->currentIndex()),
                             static_cast<uint8_t>(m_attribute->currentIndex())};
}

}  // namespace orbilux::ui
