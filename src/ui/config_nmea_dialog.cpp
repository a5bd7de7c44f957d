/*
 * Builds one interval edit per entry of kNmeaIntervalFields, plus an attribute list, and gathers
 * them into an NmeaIntervals record. The table drives both directions: the constructor and
 * Values() use the same entry for an edit's label and its target member.
 */
#include "ui/config_nmea_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <array>
#include <iterator>

namespace orbilux::ui {

CCfgNMEA::CCfgNMEA(IUserInterface& ui, QWidget* parent)
    : RecordDialog(ui, QStringLiteral("Configure NMEA Message"), parent) {
    Body().addWidget(new QLabel(QStringLiteral("0    ~    255 sec.")));
    // A default-constructed record supplies the starting texts, so the initial intervals are
    // defined in NmeaIntervals alone.
    const NmeaIntervals defaults;
    int row = 0;
    for (const NmeaIntervalField& field : kNmeaIntervalFields) {
        // "--gga" names the field "gga".
        QLineEdit* edit = Edit(field.option + 2, QString::number(defaults.*field.interval));
        m_intervals[row] = edit;
        Rows().addWidget(new QLabel(QLatin1String(field.label)), row, 0);
        Rows().addWidget(edit, row, 1);
        ++row;
    }
    QStringList attributes;
    for (const char* name : kNmeaAttributeNames) {
        attributes << QLatin1String(name);
    }
    m_attribute = List("attribute", attributes, 0);
    // After the loop, row equals the number of intervals, which puts the attribute just beneath
    // them.
    Rows().addWidget(new QLabel(QStringLiteral("Attribute")), row, 0);
    Rows().addWidget(m_attribute, row, 1);
}

std::optional<NmeaIntervals> CCfgNMEA::Values() {
    NmeaIntervals intervals;
    for (size_t i = 0; i < m_intervals.size(); ++i) {
        const auto value = ByteOf(*m_intervals[i], QLatin1String(kNmeaIntervalFields[i].label));
        // The first entry without a value ends the reading, so no partly filled record gets out.
        if (!value) {
            return std::nullopt;
        }
        intervals.*kNmeaIntervalFields[i].interval = *value;
    }
    intervals.attribute = static_cast<uint8_t>(m_attribute->currentIndex());
    return intervals;
}

}  // namespace orbilux::ui
