/*
 * Builds four panels from the navigation layouts and refills them from the decoder on demand. The
 * constructor makes the labels and tables once and notes each panel's frame code in m_records.
 * Refresh then walks those records, asks the decoder for the latest message of each code and
 * rewrites the texts in place. Both look up the same layouts, so a table's size and the values put
 * into it agree.
 */
#include "ui/binary_output_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "link/clock.h"
#include "protocol/binary_output_decoder.h"
#include "protocol/navigation_messages.h"
#include "ui/dialog_units.h"

namespace orbilux::ui {

namespace {

// Runs parallel to kIds: the code at position i and the message id at position i describe the same
// panel, so the two arrays must be reordered together.
constexpr FrameCode kCodes[] = {FrameUserEcefPvt, FrameUserGeodeticPvt,
                                FrameUserSatelliteInformation, FrameUserMeasurementInformation};
// Refresh finds an id by frame code minus one, so the codes have to run from 1 to 4 in this order.
// Each id also needs a layout, because the lookup's result is used directly.
constexpr uint8_t kIds[] = {0xA8, 0xA9, 0xAA, 0xAC};

QString Name(const char* prefix, int number) {
    return QLatin1String(prefix) + QString::number(number);
}

// "offset=value" for the fields from `first` on, the ones a table does not show.
QString FieldsText(const NavigationLayout& layout, const NavigationMessage& message, size_t first) {
    QStringList parts;
    // Stops at the shorter of the two lists, so neither is read past its end. A start at or beyond
    // the end gives an empty text.
    for (size_t i = first; i < layout.fields.size() && i < message.values.size(); ++i) {
        parts << QStringLiteral("%1=%2").arg(layout.fields[i].offset).arg(message.values[i]);
    }
    return parts.join(QLatin1Char(' '));
}

}  // namespace

CBinaryOutput::CBinaryOutput(const BinaryOutputDecoder& decoder, QWidget* parent)
    : QWidget(parent), m_decoder(decoder) {
    setObjectName(QStringLiteral("binaryOutputPage"));
    setFixedSize(DluSize(kPageDlu.width(), kPageDlu.height()));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(DluX(4), DluY(4), DluX(4), DluY(4));
    for (int i = 0; i < 4; ++i) {
        const NavigationLayout* layout = FindNavigationLayout(kIds[i]);
        Record& record = m_records[static_cast<size_t>(i)];
        // Refresh uses this code both to query the decoder and to find the layout again.
        record.code = kCodes[i];
        auto* group = new QGroupBox(QLatin1String(layout->title), this);
        group->setObjectName(Name("binaryOutput", i + 1));
        auto* column = new QVBoxLayout(group);
        record.summary = new QLabel(QStringLiteral("No message yet"), group);
        record.summary->setObjectName(Name("binaryOutputSummary", i + 1));
        column->addWidget(record.summary);
        // Layouts without channels leave the table pointer null, and Refresh goes by that pointer
        // to decide whether there are cells to fill.
        if (layout->channels > 0) {
            record.channels = new QTableWidget(layout->channels, layout->fieldsPerChannel, group);
            record.channels->setObjectName(Name("binaryOutputChannels", i + 1));
            QStringList columns;
            for (int f = 0; f < layout->fieldsPerChannel; ++f) {
                // The columns are headed by the field offsets of the first entries in the layout,
                // the same offsets FieldsText prints for fields outside a table.
                columns << QString::number(layout->fields[static_cast<size_t>(f)].offset);
            }
            record.channels->setHorizontalHeaderLabels(columns);
            record.channels->setEditTriggers(QAbstractItemView::NoEditTriggers);
            record.channels->verticalHeader()->setDefaultSectionSize(DluY(8));
            record.channels->horizontalHeader()->setSectionResizeMode(
                QHeaderView::ResizeToContents);
            column->addWidget(record.channels, 1);
        }
        record.fields = new QLabel(group);
        record.fields->setObjectName(Name("binaryOutputFields", i + 1));
        record.fields->setWordWrap(true);
        record.fields->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(record.fields);
        // ECEF and geodetic on top, the two channel tables below.
        grid->addWidget(group, i / 2, i % 2);
    }
    // Spare height goes to the lower row, where the tables are, while the two columns share the
    // width equally.
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
}

void CBinaryOutput::Refresh() {
    const uint32_t now = GetClock().NowMs();
    for (Record& shown : m_records) {
        const NavigationRecord record = m_decoder.Record(shown.code);
        const NavigationLayout* layout = FindNavigationLayout(kIds[shown.code - 1]);
        // A panel with nothing received, or with a value count that differs from its layout, keeps
        // its present text. The size check also protects the cell indexing below, which trusts the
        // layout alone.
        if (record.count == 0 || record.message.values.size() != layout->fields.size()) {
            continue;
        }
        // The division drops the fraction, so a message that came 1999 ms ago shows an age of 1 s.
        QString summary = QStringLiteral("Count: %1   Age: %2 s")
                              .arg(record.count)
                              .arg((now - record.receivedMs) / 1000);
        if (shown.code == FrameUserGeodeticPvt) {
            summary += QStringLiteral("\nLatitude: %1\nLongitude: %2")
                           .arg(QString::fromStdString(DegreesText(LatitudeE7(record.message))),
                                QString::fromStdString(DegreesText(LongitudeE7(record.message))));
        }
        shown.summary->setText(summary);
        // Stays 0 for a panel without a table, so FieldsText lists its fields from the first one.
        size_t tableFields = 0;
        if (shown.channels) {
            tableFields = static_cast<size_t>(layout->channels * layout->fieldsPerChannel);
            for (int row = 0; row < layout->channels; ++row) {
                for (int col = 0; col < layout->fieldsPerChannel; ++col) {
                    // Values lie channel after channel: with 5 fields per channel, row 2, column 3
                    // is 13 places after the first channel field.
                    const auto index = static_cast<size_t>(layout->firstChannelField +
                                                           row * layout->fieldsPerChannel + col);
                    const QString text = QString::number(record.message.values[index]);
                    // Cells start without items. The first refresh creates them and hands them to
                    // the table, and later ones only change their text.
                    if (QTableWidgetItem* item = shown.channels->item(row, col)) {
                        item->setText(text);
                    } else {
                        shown.channels->setItem(row, col, new QTableWidgetItem(text));
                    }
                }
            }
        }
        shown.fields->setText(FieldsText(*layout, record.message, tableFields));
    }
}

}  // namespace orbilux::ui
