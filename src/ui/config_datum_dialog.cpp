/*
 * Lets the user pick or type a datum and builds the configuration from its table index and the
 * chosen attribute.
 */
#include "ui/config_datum_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "link/user_interface.h"
#include "protocol/datum_table.h"

namespace orbilux::ui {

CCfgDatum::CCfgDatum(IUserInterface& ui, QWidget* parent)
    : RecordDialog(ui, QStringLiteral("Configure datum"), parent) {
    auto* note =
        new QLabel(QStringLiteral("   This is a request message which will setp parameters "
                                  "used for GPS position transformation. "));
    note->setWordWrap(true);
    Body().addWidget(note);
    QStringList names;
    for (const DatumRow& row : Datums()) {
        names << QString::fromUtf8(row.name);
    }
    m_datum = List("datum", names, 0);
    m_datum->setEditable(true);
    // Enter on typed text would otherwise add it to the list as a new entry.
    m_datum->setInsertPolicy(QComboBox::NoInsert);
    m_attribute = List("attribute", AttributeItems(), 0);
    Rows().addWidget(new QLabel(QStringLiteral("Datum:")), 0, 0);
    Rows().addWidget(m_datum, 0, 1);
    Rows().addWidget(new QLabel(QStringLiteral("Attribute:")), 1, 0);
    Rows().addWidget(m_attribute, 1, 1);
}

std::optional<DatumConfig> CCfgDatum::Values() {
    // Looks up the visible text and not the current index, because typing can leave the index on
    // an entry that the text no longer names.
    const auto index = DatumIndexOf(m_datum->currentText().toStdString());
    if (!index) {
        Ui().ShowMessage(kChooseDatumMessage);
        // An empty result makes SendValues return false, so the dialog stays open for another try.
        return std::nullopt;
    }
    // The attribute's position in the list is the value passed on, so the order of AttributeItems
    // matters.
    return DatumConfigOf(*index, static_cast<uint8_t>(m_attribute->currentIndex()));
}

}  // namespace orbilux::ui
