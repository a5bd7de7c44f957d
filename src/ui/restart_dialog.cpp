/*
 * Builds the restart form, opens it with defaults computed from the preset and the given time, and
 * turns the controls back into a RestartForm when Set is pressed. In the drop-down lists the index
 * carries the value: a start mode is its index, and the date and time lists are offset by their
 * first number. The constructor fills the controls and wires the signals; after that ModeChosen
 * greys or opens the fields, and Set runs Form, validation, the start handler and accept in that
 * order.
 */
#include "ui/restart_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <iostream>

#include "link/user_interface.h"
#include "ui/form_layout.h"

namespace orbilux::ui {

CSysRestartDlg::CSysRestartDlg(IUserInterface& ui, uint8_t preset, std::time_t now, QWidget* parent)
    : QDialog(parent), m_ui(ui), m_diagnostics(&std::cout) {
    setWindowTitle(QStringLiteral("System Restart"));
    const RestartForm form = DefaultRestartForm(preset, now);

    m_mode = new QComboBox;
    m_mode->setObjectName(QStringLiteral("startMode"));
    for (const char* name : kStartModeNames) {
        m_mode->addItem(QLatin1String(name));
    }
    // The preset doubles as a list index, so kStartModeNames must keep the order of the start mode
    // values. The signal connected below is activated, which Qt emits for a user's choice only, so
    // setting the index here does not run ModeChosen.
    m_mode->setCurrentIndex(preset);
    m_mode->setEnabled(preset == kPresetFreeChoice);
    connect(m_mode, &QComboBox::activated, this, &CSysRestartDlg::ModeChosen);

    m_year = AddEdit("year", form.year);
    m_month = AddNumberList("month", 1, 12, form.month);
    m_day = AddNumberList("day", 1, 31, form.day);
    m_hour = AddNumberList("hour", 0, 23, form.hour);
    m_minute = AddNumberList("minute", 0, 59, form.minute);
    m_second = AddNumberList("second", 0, 59, form.second);
    m_latitude = AddEdit("latitude", form.latitude);
    m_longitude = AddEdit("longitude", form.longitude);
    m_altitude = AddEdit("altitude", form.altitude);

    QGridLayout* grid = nullptr;
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel(QStringLiteral("Start Mode:")));
    modeRow->addWidget(m_mode, 1);
    QGroupBox* date = Group(QStringLiteral("Date"), grid);
    AddRow(grid, 0, QStringLiteral("Year"), m_year);
    AddRow(grid, 1, QStringLiteral("Mon."), m_month);
    AddRow(grid, 2, QStringLiteral("Day"), m_day);
    QGroupBox* time = Group(QStringLiteral("Time"), grid);
    AddRow(grid, 0, QStringLiteral("Hour"), m_hour);
    AddRow(grid, 1, QStringLiteral("Min."), m_minute);
    AddRow(grid, 2, QStringLiteral("Sec."), m_second);
    QGroupBox* position = Group(QStringLiteral("Position"), grid);
    AddRow(grid, 0, QStringLiteral("Lat."), m_latitude, QStringLiteral("-90~90 (+:N, -:S)"));
    AddRow(grid, 1, QStringLiteral("Lon."), m_longitude, QStringLiteral("-180~180 (+:E,-:W)"));
    AddRow(grid, 2, QStringLiteral("Alt."), m_altitude, QStringLiteral("-1000~18300 (m) "));

    auto* set = new QPushButton(QStringLiteral("Set"));
    set->setObjectName(QStringLiteral("set"));
    set->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(set, &QPushButton::clicked, this, &CSysRestartDlg::Set);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* dateTime = new QHBoxLayout;
    dateTime->addWidget(date);
    dateTime->addWidget(time);
    // Installing this layout on the dialog gives the controls an owner: they were created without
    // a parent, and Qt reparents them as the layouts holding them are attached.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(modeRow);
    layout->addLayout(dateTime);
    layout->addWidget(position);
    layout->addLayout(ButtonRow({set, cancel}));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Runs last because it dereferences all nine field pointers. With the free choice preset the
    // list stands on StartNoChange, so the fields open greyed.
    SetFieldsEnabled(preset != kPresetFreeChoice);
}

QComboBox* CSysRestartDlg::AddNumberList(const char* name, int first, int last, int selected) {
    auto* list = new QComboBox;
    list->setObjectName(QLatin1String(name));
    for (int value = first; value <= last; ++value) {
        list->addItem(QString::number(value));
    }
    // The index counts from zero while the values count from first: month 3 in a list from 1
    // selects index 2, hour 3 in a list from 0 selects index 3. Form reverses this, so a change to
    // first must be matched there.
    list->setCurrentIndex(selected - first);
    return list;
}

QLineEdit* CSysRestartDlg::AddEdit(const char* name, const std::string& text) {
    auto* edit = new QLineEdit(QString::fromStdString(text));
    edit->setObjectName(QLatin1String(name));
    return edit;
}

void CSysRestartDlg::SetFieldsEnabled(bool enabled) {
    for (QWidget* field :
         std::initializer_list<QWidget*>{m_year, m_month, m_day, m_hour, m_minute, m_second,
                                         m_latitude, m_longitude, m_altitude}) {
        field->setEnabled(enabled);
    }
}

void CSysRestartDlg::ModeChosen(int index) {
    // A negative index means that nothing is selected and leaves the fields as they are.
    if (index >= 0) {
        SetFieldsEnabled(index != StartNoChange);
    }
}

RestartForm CSysRestartDlg::Form() const {
    RestartForm form;
    form.startMode = static_cast<uint8_t>(m_mode->currentIndex());
    form.year = m_year->text().toStdString();
    // Month and day add back the 1 their lists start from, so index 11 reads as month 12; hour,
    // minute and second start at 0 and are the index itself.
    form.month = m_month->currentIndex() + 1;
    form.day = m_day->currentIndex() + 1;
    form.hour = m_hour->currentIndex();
    form.minute = m_minute->currentIndex();
    form.second = m_second->currentIndex();
    form.latitude = m_latitude->text().toStdString();
    form.longitude = m_longitude->text().toStdString();
    form.altitude = m_altitude->text().toStdString();
    return form;
}

void CSysRestartDlg::Set() {
    RestartParameters parameters;
    // Disabled fields are read and sent too: they still hold their opening values.
    if (const auto refusal = ValidateRestartForm(Form(), parameters, *m_diagnostics)) {
        m_diagnostics->flush();
        m_ui.ShowMessage(*refusal);
        return;
    }
    m_diagnostics->flush();
    // The handler is optional, and calling an empty std::function would throw. It receives a
    // reference to a local of this slot, so work that outlives the call needs its own copy.
    if (m_start) {
        m_start(parameters);
    }
    accept();
}

}  // namespace orbilux::ui
