#pragma once

#include <QComboBox>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace orbilux {
class LinkController;
class LogDecompressCommand;
}  // namespace orbilux

namespace orbilux::ui {

class QtUserInterface;
class ReportList;

// The command list of the Binary page. Qt reports a change made on the closed list (arrows,
// wheel, typing) as "activated" too; this list tells those apart, so only a pick in the open
// list (a click, or Enter, on any entry, the selected one included) counts as picked.
class CommandList : public QComboBox {
    Q_OBJECT

public:
    using QComboBox::QComboBox;

signals:
    void Picked(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    friend class CBinary;
    void OnActivated(int index);
    bool m_changingClosed = false;
};

// The Binary page: "Command", the command list and the response list its commands write rows
// into (one column "Message", no header; rows are never removed). One dispatch table holds every
// command name with its action, compared byte for byte; an entry without an action yet is greyed
// and cannot be picked. Controls carry object names ("binaryCommands", "binaryResponses").
class CBinary : public QWidget {
    Q_OBJECT

public:
    using Action = std::function<void()>;

    // The window's software image download (with its question and progress window).
    CBinary(LinkController& link, QtUserInterface& ui, Action softwareImageDownload,
            QWidget* parent = nullptr);
    ~CBinary() override;

    CommandList& Commands() { return *m_commands; }
    ReportList& Responses() { return *m_responses; }

    // Gives `name` its action (nullptr takes it away): the entry is offered from then on.
    // False when the table has no such name.
    bool SetAction(const QString& name, Action action);
    // Runs the command named exactly `name`; false when no action answers to it.
    bool Run(const QString& name);

    // "DataLog - Decompress": its open dialog ("" when cancelled; tests replace it) and the
    // decompression it starts.
    void SetLogFileChooser(std::function<QString()> chooser) { m_chooseLog = std::move(chooser); }
    LogDecompressCommand& Decompress() { return *m_decompress; }

private:
    struct Command {
        QString name;
        Action action;
    };

    void BuildTable(Action softwareImageDownload);
    void ShowAvailability(int index);

    LinkController& m_link;
    QtUserInterface& m_ui;
    CommandList* m_commands = nullptr;
    ReportList* m_responses = nullptr;
    std::vector<Command> m_table;  // in list order
    std::unique_ptr<LogDecompressCommand> m_decompress;
    QComboBox* m_decompressTracks = nullptr;
    std::function<QString()> m_chooseLog;
};

// The names of the list: the sixteen of the first table, then the ten of the second.
const std::vector<const char*>& BinaryCommandNames();

}  // namespace orbilux::ui
