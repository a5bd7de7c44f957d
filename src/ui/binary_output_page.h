#pragma once

#include <QWidget>
#include <array>

#include "protocol/message_classifier.h"

class QLabel;
class QTableWidget;

namespace orbilux {
class BinaryOutputDecoder;
}

namespace orbilux::ui {

// The Binary Output page: the latest copy of each navigation message of binary output, under the
// binary output dialog's names, with how many came and how long ago the last one did. The ECEF
// and geodetic messages show their fields (latitude and longitude in degrees); satellite and
// measurement information show their twelve channel entries as tables. It reads the decoder's
// records when the window's one-second timer calls Refresh. Object names: "binaryOutput<N>" for
// each record's group (N = 1-4), "binaryOutputSummary<N>", "binaryOutputFields<N>" and, for 3
// and 4, "binaryOutputChannels<N>".
class CBinaryOutput : public QWidget {
    Q_OBJECT

public:
    CBinaryOutput(const BinaryOutputDecoder& decoder, QWidget* parent = nullptr);

    // Shows the decoder's records as they are now.
    void Refresh();

private:
    struct Record {
        FrameCode code;
        QLabel* summary = nullptr;
        QLabel* fields = nullptr;
        QTableWidget* channels = nullptr;
    };

    const BinaryOutputDecoder& m_decoder;
    std::array<Record, 4> m_records{};
};

}  // namespace orbilux::ui
