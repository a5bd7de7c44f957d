/*
 * Lays out a response list above two groups of fields and turns each Send click into one register
 * command on the link. The fields are read at the moment of the click and no typed value is kept
 * elsewhere. This page does not write the responses into the list itself; it offers the list
 * through Messages() for that.
 */
#include "ui/register_page.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "protocol/register_commands.h"
#include "protocol/text_to_integer.h"
#include "ui/dialog_units.h"
#include "ui/report_list.h"

namespace orbilux::ui {

namespace {

// In pixels, unlike the page's other measures, which are dialog units.
constexpr int kRegisterMessageColumnPixels = 250;

// The field starts with "0", so one left untouched sends that text and not an empty one.
QLineEdit* Field(const char* name, QWidget* parent, const QRect& where) {
    auto* field = new QLineEdit(QStringLiteral("0"), parent);
    field->setObjectName(QLatin1String(name));
    field->setGeometry(where);
    return field;
}

void Label(const QString& text, QWidget* parent, const QRect& where) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(where);
}

QPushButton* SendButton(const char* name, QWidget* parent, const QRect& where) {
    auto* button = new QPushButton(QStringLiteral("Send"), parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(where);
    // In a dialog, push buttons are auto-default and Enter in a field could press one; with this
    // off, a command goes out only when its button is meant.
    button->setAutoDefault(false);
    return button;
}

std::string Text(const QLineEdit* field) {
    return field->text().toStdString();
}

}  // namespace

// The link is kept as a reference, so the controller must outlive the page.
CMessage::CMessage(LinkController& link, QWidget* parent) : QWidget(parent), m_link(link) {
    setObjectName(QStringLiteral("registerPage"));
    setFixedSize(DluSize(kPageDlu.width(), kPageDlu.height()));

    Label(QStringLiteral("Response"), this, DluRect(7, 7, 60, 10));
    m_messages = new ReportList(QStringLiteral("Message"), kRegisterMessageColumnPixels, this);
    m_messages->setObjectName(QStringLiteral("registerMessages"));
    m_messages->setGeometry(DluRect(7, 19, 283, 140));

    auto* get = new QGroupBox(QStringLiteral("Get Register"), this);
    get->setGeometry(DluRect(7, 165, 283, 36));
    // Places inside a group count from the group's corner, not the page's: this label at 15 in a
    // group at 165 sits 180 units down the page.
    Label(QStringLiteral("Address"), get, DluRect(8, 15, 40, 10));
    m_address = Field("registerAddress", get, DluRect(50, 13, 100, 12));
    m_get = SendButton("registerGet", get, DluRect(225, 12, 50, 14));
    connect(m_get, &QPushButton::clicked, this, &CMessage::GetRegister);

    auto* configure = new QGroupBox(QStringLiteral("Configure Register"), this);
    configure->setGeometry(DluRect(7, 207, 283, 56));
    // The ranges stand only in the label texts. The fields have no validator, so any text can be
    // typed and reaches ConfigureRegister.
    Label(QStringLiteral("MS(0~63)"), configure, DluRect(8, 15, 40, 10));
    m_ms = Field("registerMs", configure, DluRect(50, 13, 30, 12));
    Label(QStringLiteral("NS(0~63)"), configure, DluRect(95, 15, 40, 10));
    m_ns = Field("registerNs", configure, DluRect(137, 13, 30, 12));
    Label(QStringLiteral("PLL DIV(0~7)"), configure, DluRect(8, 35, 55, 10));
    m_pllDiv = Field("registerPllDiv", configure, DluRect(65, 33, 30, 12));
    m_configure = SendButton("registerConfigure", configure, DluRect(225, 32, 50, 14));
    connect(m_configure, &QPushButton::clicked, this, &CMessage::ConfigureRegister);
}

QListWidget& CMessage::Messages() {
    return *m_messages;
}

void CMessage::GetRegister() {
    // The address goes through its own text conversion, not the TextToInteger used for the
    // dividers.
    RunGetRegister(m_link, RegisterAddressFromField(Text(m_address)));
}

void CMessage::ConfigureRegister() {
    // The whole typed numbers go to the divider check, which refuses what does not fit.
    RunConfigureRegister(m_link, TextToInteger(Text(m_ms)), TextToInteger(Text(m_ns)),
                         TextToInteger(Text(m_pllDiv)));
}

}  // namespace orbilux::ui
