/*
 * Builds the log filter form from one table of limits plus two on/off-style lists, and reads it
 * back into a LogFilterSettings. The constructor fills the controls from the current settings;
 * Values() walks the same table in the same order, so edit box i and table row i mean the same
 * member both ways. Typed text goes through TypedLimit, which holds it within int32_t.
 */
#include "ui/set_filter_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "protocol/text_to_integer.h"

namespace orbilux::ui {

namespace {

// Ties an edit box's object name and label to the settings member it edits, through a member
// pointer, so that filling and reading need no code for a single limit.
struct LimitRow {
    const char* name;
    const char* label;
    int32_t LogFilterSettings::*field;
};
// Top to bottom, as the dialog shows them.
constexpr LimitRow kLimitRows[] = {
    {"maxTime", "max time:", &LogFilterSettings::maxTime},
    {"minTime", "min time:", &LogFilterSettings::minTime},
    {"maxDistance", "max distance:", &LogFilterSettings::maxDistance},
    {"minDistance", "min distance:", &LogFilterSettings::minDistance},
    {"maxSpeed", "max speed:", &LogFilterSettings::maxSpeed},
    {"minSpeed", "min speed:", &LogFilterSettings::minSpeed},
};

}  // namespace

// Clamps before the cast, because narrowing a larger long would change the number: with a 64-bit
// long, "3000000000" gives 2147483647.
int32_t TypedLimit(const QString& text) {
    const long value = TextToInteger(text.toStdString());
    return static_cast<int32_t>(std::clamp<long>(value, std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max()));
}

CSetFilterDlg::CSetFilterDlg(IUserInterface& ui, const LogFilterSettings& current, QWidget* parent)
    : RecordDialog(ui, QString::fromUtf8(kCaption), parent) {
    // Counts both the m_limits slot and the grid row, so kLimitRows may hold no more rows than
    // m_limits has slots. The lists then take the rows after the limits, 6 and 7.
    int row = 0;
    for (const LimitRow& limit : kLimitRows) {
        m_limits[row] = Edit(limit.name, QString::number(current.*limit.field));
        Rows().addWidget(new QLabel(QString::fromUtf8(limit.label)), row, 0);
        Rows().addWidget(m_limits[row], row, 1);
        ++row;
    }
    // A stored value other than 0 shows as "Enable" and is read back as 1, since Values() takes
    // the list index.
    m_dataLog = List("dataLog", {QStringLiteral("Disable"), QStringLiteral("Enable")},
                     current.dataLogEnable != 0 ? 1 : 0);
    Rows().addWidget(new QLabel(QStringLiteral("Data Log:")), row, 0);
    Rows().addWidget(m_dataLog, row++, 1);
    m_fifoMode =
        List("fifoMode", {QStringLiteral("LOG FIFO ONEWAY"), QStringLiteral("LOG FIFO CIRCULAR")},
             current.fifoMode != 0 ? 1 : 0);
    Rows().addWidget(new QLabel(QStringLiteral("FIFO mode:")), row, 0);
    Rows().addWidget(m_fifoMode, row, 1);
}

// The result always holds a value, as text without a number is still accepted as a limit.
std::optional<LogFilterSettings> CSetFilterDlg::Values() {
    LogFilterSettings filter;
    for (size_t i = 0; i < std::size(kLimitRows); ++i) {
        filter.*kLimitRows[i].field = TypedLimit(m_limits[i]->text());
    }
    filter.dataLogEnable = static_cast<uint8_t>(m_dataLog->currentIndex());
    filter.fifoMode = static_cast<uint8_t>(m_fifoMode->currentIndex());
    return filter;
}

}  // namespace orbilux::ui
