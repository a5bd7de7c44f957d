#pragma once

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "protocol/configuration_commands.h"

class QComboBox;
class QGridLayout;
class QLineEdit;
class QVBoxLayout;

namespace orbilux {
class IUserInterface;
}

namespace orbilux::ui {

// What the configuration dialogs share: a caption, the body the dialog fills, Set (the default
// button, so Enter presses it) and Cancel. Set reads the values; a refused one is said and the
// dialog stays open, else they are handed on and the dialog closes with OK. Cancel, Escape and
// the close box close it with nothing handed on. Controls carry object names ("set", "cancel",
// and each field's).
class ConfigDialog : public QDialog {
    Q_OBJECT

public:
    ConfigDialog(IUserInterface& ui, const QString& caption, QWidget* parent);

public slots:
    void Set();

protected:
    // Reads the controls and hands the values on; false (after saying why) keeps it open.
    virtual bool SendValues() = 0;

    // The dialog's own controls go here, above the buttons.
    QVBoxLayout& Body() { return *m_body; }
    // A grid of label-and-field rows in the body.
    QGridLayout& Rows();
    // A list without typing, `selected` chosen.
    QComboBox* List(const char* name, const QStringList& items, int selected);
    QLineEdit* Edit(const char* name, const QString& text);
    // A typed number for a one-byte field ("" is 0, "5.9" is 5); outside 0-255 it says
    // "`label` must be between 0 ~ 255" and gives nullopt.
    std::optional<uint8_t> ByteOf(const QLineEdit& edit, const QString& label);
    IUserInterface& Ui() { return m_ui; }

private:
    IUserInterface& m_ui;
    QVBoxLayout* m_body = nullptr;
    QGridLayout* m_rows = nullptr;
};

// A configuration dialog whose values make one `Record`.
template <class Record>
class RecordDialog : public ConfigDialog {
public:
    using ConfigDialog::ConfigDialog;

    void SetSend(SendRecord<Record> send) { m_send = std::move(send); }
    // The values as the controls hold them; nullopt after saying which one is refused.
    virtual std::optional<Record> Values() = 0;

    // A chooser for the core's Run... routines: a fresh dialog from `make` at each opening, shown
    // modally; it sends only through Set.
    template <class Make>
    static ChooseRecord<Record> Chooser(Make make) {
        return [make](const SendRecord<Record>& send) {
            auto dialog = make();
            dialog->SetSend(send);
            return dialog->exec() == QDialog::Accepted;
        };
    }

protected:
    bool SendValues() override {
        const std::optional<Record> values = Values();
        if (!values) {
            return false;
        }
        if (m_send) {
            m_send(*values);
        }
        return true;
    }

private:
    SendRecord<Record> m_send;
};

// The attribute list's entries.
QStringList AttributeItems();

}  // namespace orbilux::ui
