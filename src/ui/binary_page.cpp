/*
 * Turns a pick in the command list into a call on the link, a configuration dialog or the log
 * decompression. A pick passes from Qt's activated signal through OnActivated and Picked to Run,
 * which looks the text up in m_table and calls its action. The table and the combo box share one
 * order, so one index serves both. Construction depends on sequence: the list widget and the
 * decompress command come first, then the table, then the list entries and their availability.
 */
#include "ui/binary_page.h"

#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QStandardItemModel>
#include <QWheelEvent>
#include <ctime>
#include <memory>

#include "datalog/log_decompress_command.h"
#include "link/link_controller.h"
#include "protocol/configuration_commands.h"
#include "protocol/restart_command.h"
#include "protocol/software_queries.h"
#include "ui/config_bin_dialog.h"
#include "ui/config_datum_dialog.h"
#include "ui/config_dop_dialog.h"
#include "ui/config_ele_dialog.h"
#include "ui/config_msg_dialog.h"
#include "ui/config_nmea_dialog.h"
#include "ui/config_port_dialog.h"
#include "ui/dialog_units.h"
#include "ui/qt_user_interface.h"
#include "ui/report_list.h"
#include "ui/restart_dialog.h"

namespace orbilux::ui {

namespace {

constexpr int kBinaryMessageColumnPixels = 250;
// Tooltip of the greyed entries.
constexpr const char* kNotAvailable = "Not available yet";

// The log to decompress: an open dialog, since the log must exist.
QString ChooseLogWithDialog(QWidget* parent) {
    // Returns an empty string when the dialog is cancelled or yields no file.
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.setNameFilter(QStringLiteral("ALL Files (*.*)"));
    dialog.selectFile(QStringLiteral("Data.log"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().front();
}

}  // namespace

const std::vector<const char*>& BinaryCommandNames() {
    // This order is the order of the list. The names are also keys: BuildTable attaches actions by
    // the same spelling, so a name changed here must change there too. Names BuildTable does not
    // mention, such as "AGPS" or "DataLog - log read", start without an action.
    static const std::vector<const char*> kNames = {
        "System Restart",
        "Query Software Version",
        "Query Software Checksum",
        "Set Factory Defaults-No Reboot",
        "Set Factory defaults-Reboot after Setting to Factory Defaults",
        "Configure Serial Port",
        "Configure NMEA Output",
        "Software Image Download",
        "DataLog - log read",
        "DataLog - log configure",
        "DataLog - log clear",
        "DataLog - log status",
        "DataLog - Decompress",
        "Get Ephemeris Data",
        "Set Ephemeris Data",
        "AGPS",
        "Query_Software_Version_Rom_code",
        "Query_Software_CRC_Rom_code",
        "Configure Message",
        "Configure_Datum",
        "Configure_DOP_mask",
        "Configure_Elevation_Mask",
        "Configure_Binary_Data",
        "Configure Power Normal",
        "Configure Power Save",
        "Query_Datum",
    };
    return kNames;
}

void CommandList::keyPressEvent(QKeyEvent* event) {
    // The base class emits activated before its handler returns, so the flag is still set when
    // OnActivated runs. With the list open, keys go to the popup instead and the flag stays false.
    m_changingClosed = true;
    QComboBox::keyPressEvent(event);
    m_changingClosed = false;
}

void CommandList::wheelEvent(QWheelEvent* event) {
    // Same bracket as for keys: a wheel step over the closed list changes the selection without
    // running a command.
    m_changingClosed = true;
    QComboBox::wheelEvent(event);
    m_changingClosed = false;
}

void CommandList::OnActivated(int index) {
    if (!m_changingClosed) {
        emit Picked(index);
    }
}

CBinary::CBinary(LinkController& link, QtUserInterface& ui, Action softwareImageDownload,
                 QWidget* parent)
    : QWidget(parent),
      m_link(link),
      m_ui(ui),
      m_decompress(std::make_unique<LogDecompressCommand>(link, ui)) {
    // By now the decompress command exists, made in the initialiser list, which the track selector
    // and the table's actions rely on.
    setObjectName(QStringLiteral("binaryPage"));
    setFixedSize(DluSize(kPageDlu.width(), kPageDlu.height()));

    auto* label = new QLabel(QStringLiteral("Command"), this);
    label->setGeometry(DluRect(7, 9, 40, 10));
    m_commands = new CommandList(this);
    m_commands->setObjectName(QStringLiteral("binaryCommands"));
    m_commands->setGeometry(DluRect(50, 7, 240, 14));
    m_commands->setMaxVisibleItems(16);

    m_responses = new ReportList(QStringLiteral("Message"), kBinaryMessageColumnPixels, this);
    m_responses->setObjectName(QStringLiteral("binaryResponses"));
    m_responses->HideHeader();
    m_responses->setGeometry(DluRect(7, 28, 283, 224));

    // What "DataLog - Decompress" writes beside its text table.
    auto* tracksLabel = new QLabel(QStringLiteral("Log decompression track:"), this);
    tracksLabel->setGeometry(DluRect(7, 258, 100, 10));
    m_decompressTracks = new QComboBox(this);
    m_decompressTracks->setObjectName(QStringLiteral("decompressTracks"));
    // Filled before the signal is connected, so the automatic move to the first entry does not
    // call SetTracks.
    m_decompressTracks->addItems(
        {QStringLiteral("KML"), QStringLiteral("GPX"), QStringLiteral("KML and GPX")});
    m_decompressTracks->setGeometry(DluRect(110, 256, 80, 13));
    // Index 0 passes true and false (KML), index 1 false and true (GPX), and index 2 true for
    // both.
    connect(m_decompressTracks, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_decompress->SetTracks(index != 1, index != 0); });

    // Has to follow the creation of m_commands, since SetAction reaches into the list's model. The
    // list is still empty here, so availability is set by the loop below, once each entry exists.
    BuildTable(std::move(softwareImageDownload));
    for (size_t i = 0; i < m_table.size(); ++i) {
        m_commands->addItem(m_table[i].name);
        ShowAvailability(static_cast<int>(i));
    }
    // "System Restart" is selected and nothing runs until a pick.
    m_commands->setCurrentIndex(0);
    connect(m_commands, &QComboBox::activated, m_commands, &CommandList::OnActivated);
    // The entry's text is passed rather than its index, so a pick takes the same path as a call to
    // Run by name.
    connect(m_commands, &CommandList::Picked, this,
            [this](int index) { Run(m_commands->itemText(index)); });
}

// Defined here because the header only forward-declares LogDecompressCommand, and the unique_ptr
// needs the complete type to delete it.
CBinary::~CBinary() = default;

void CBinary::BuildTable(Action softwareImageDownload) {
    // The page outlives every action: actions run on its thread while it shows.
    const auto quick = [this](auto run) { return [this, run] { run(m_link); }; };
    const std::vector<std::pair<const char*, Action>> actions = {
        {"System Restart",
         [this] {
             // The dialog is built when the command runs, so it gets the time of that moment. It
             // sends through the handler it is given, and the result tells RunWarmStart whether it
             // was accepted.
             RunWarmStart(m_link, [this](const SendRestart& send) {
                 CSysRestartDlg dialog(m_ui, kPresetFreeChoice, std::time(nullptr), this);
                 dialog.SetStartHandler(send);
                 return dialog.exec() == QDialog::Accepted;
             });
         }},
        {"Set Factory Defaults-No Reboot",
         quick([](LinkController& l) { RunSetFactoryDefaults(l, FactoryNoReboot); })},
        {"Set Factory defaults-Reboot after Setting to Factory Defaults",
         quick([](LinkController& l) { RunSetFactoryDefaults(l, FactoryReboot); })},
        {"Configure Serial Port",
         [this] {
             // The inner lambda runs at each opening, so the dialog starts from the link's baud
             // index at that time and not from the one at construction. The other configuration
             // commands below use the same chooser pattern.
             RunConfigureSerialPort(m_link, CCfgPort::Chooser([this] {
                                        return std::make_unique<CCfgPort>(m_ui, m_link.BaudIndex(),
                                                                          this);
                                    }));
         }},
        {"Configure NMEA Output",
         [this] {
             RunConfigureNmea(m_link, CCfgNMEA::Chooser([this] {
                                  return std::make_unique<CCfgNMEA>(m_ui, this);
                              }));
         }},
        {"Software Image Download", std::move(softwareImageDownload)},
        {"Configure Message",
         [this] {
             RunConfigureMessageType(m_link, CCfgMsg::Chooser([this] {
                                         return std::make_unique<CCfgMsg>(m_ui, this);
                                     }));
         }},
        {"Configure_Datum",
         [this] {
             RunConfigureDatum(m_link, CCfgDatum::Chooser([this] {
                                   return std::make_unique<CCfgDatum>(m_ui, this);
                               }));
         }},
        {"Configure_DOP_mask",
         [this] {
             RunConfigureDopMask(m_link, CCfgDop::Chooser([this] {
                                     return std::make_unique<CCfgDop>(m_ui, this);
                                 }));
         }},
        {"Configure_Elevation_Mask",
         [this] {
             RunConfigureElevationMask(m_link, CCfgEle::Chooser([this] {
                                           return std::make_unique<CCfgEle>(m_ui, this);
                                       }));
         }},
        {"Configure_Binary_Data",
         [this] {
             RunConfigureBinaryOutput(m_link, CCfgBin::Chooser([this] {
                                          return std::make_unique<CCfgBin>(m_ui, this);
                                      }));
         }},
        {"Configure Power Normal",
         quick([](LinkController& l) { RunConfigurePowerMode(l, PowerNormal); })},
        {"Configure Power Save",
         quick([](LinkController& l) { RunConfigurePowerMode(l, PowerSave); })},
        {"Query_Datum", quick([](LinkController& l) { RunQueryDatum(l); })},
        {"DataLog - Decompress",
         [this] {
             // The chooser is looked up when the command runs, so one set after construction takes
             // effect. The path is converted to the platform's file name encoding, and a cancelled
             // dialog yields an empty string.
             m_decompress->Run([this] {
                 return QFile::encodeName(m_chooseLog ? m_chooseLog() : ChooseLogWithDialog(this))
                     .toStdString();
             });
         }},
        {"Query Software Version",
         quick([](LinkController& l) { RunQuerySoftwareVersion(l, SoftwareSystemCode); })},
        {"Query Software Checksum",
         quick([](LinkController& l) { RunQuerySoftwareCrc(l, SoftwareSystemCode); })},
        {"Query_Software_Version_Rom_code",
         quick([](LinkController& l) { RunQuerySoftwareVersion(l, SoftwareRomCode); })},
        {"Query_Software_CRC_Rom_code",
         quick([](LinkController& l) { RunQuerySoftwareCrc(l, SoftwareRomCode); })},
    };
    // Every name gets a row first, with no action, which fixes the table's order whatever the
    // order of the actions above.
    for (const char* name : BinaryCommandNames()) {
        m_table.push_back({QString::fromUtf8(name), nullptr});
    }
    for (const auto& [name, action] : actions) {
        // The result is not checked: a name absent from the table is passed over, and the entry it
        // was meant for stays greyed.
        SetAction(QString::fromUtf8(name), action);
    }
}

bool CBinary::SetAction(const QString& name, Action action) {
    for (size_t i = 0; i < m_table.size(); ++i) {
        if (m_table[i].name == name) {
            m_table[i].action = std::move(action);
            // Greys or offers the entry at once if the list already holds it, and does nothing
            // during BuildTable.
            ShowAvailability(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

void CBinary::ShowAvailability(int index) {
    auto* model = qobject_cast<QStandardItemModel*>(m_commands->model());
    // The item is null while the list has no such row, as during construction.
    QStandardItem* item = model ? model->item(index) : nullptr;
    if (item == nullptr) {
        return;
    }
    // An empty std::function converts to false, so storing nullptr greys the entry.
    const bool available = static_cast<bool>(m_table[static_cast<size_t>(index)].action);
    item->setEnabled(available);
    item->setSelectable(available);
    item->setToolTip(available ? QString() : QLatin1String(kNotAvailable));
}

// True means that an action was called, not that the command succeeded. An unknown name and a name
// without an action both give false.
bool CBinary::Run(const QString& name) {
    // Exact comparison: the UTF-8 bytes of the name, as the table holds them.
    const QByteArray bytes = name.toUtf8();
    for (const Command& command : m_table) {
        if (command.name.toUtf8() == bytes) {
            if (!command.action) {
                return false;
            }
            // The action is called from its place in the table, so it must not replace its own
            // entry while it runs.
            command.action();
            return true;
        }
    }
    return false;
}

}  // namespace orbilux::ui
