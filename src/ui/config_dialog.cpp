/*
 * Supplies the frame and the field helpers of the configuration dialogs. A derived constructor
 * fills the body, and a press of Set goes through the virtual SendValues, which decides whether
 * the dialog closes.
 */
#include "ui/config_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "link/user_interface.h"
#include "protocol/message_catalogue.h"
#include "protocol/text_to_integer.h"
#include "ui/form_layout.h"

namespace orbilux::ui {

ConfigDialog::ConfigDialog(IUserInterface& ui, const QString& caption, QWidget* parent)
    : QDialog(parent), m_ui(ui) {
    setWindowTitle(caption);
    auto* set = new QPushButton(QStringLiteral("Set"));
    set->setObjectName(QStringLiteral("set"));
    set->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    // Keeps Cancel from becoming the button that Enter presses when it has the focus.
    cancel->setAutoDefault(false);
    connect(set, &QPushButton::clicked, this, &ConfigDialog::Set);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    m_body = new QVBoxLayout;
    layout->addLayout(m_body);
    layout->addLayout(ButtonRow({set, cancel}));
    // Holds the window at the size its contents ask for, including controls that derived
    // constructors add later.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ConfigDialog::Set() {
    if (SendValues()) {
        accept();
    }
}

QGridLayout& ConfigDialog::Rows() {
    // The grid is made at the first call and joins the body at that point, so widgets added to
    // Body earlier stand above the rows.
    if (m_rows == nullptr) {
        m_rows = new QGridLayout;
        m_body->addLayout(m_rows);
    }
    return *m_rows;
}

QComboBox* ConfigDialog::List(const char* name, const QStringList& items, int selected) {
    // Has no parent yet: the caller must put it into a layout, which gives it its owner. The same
    // holds for Edit.
    auto* list = new QComboBox;
    list->setObjectName(QLatin1String(name));
    list->addItems(items);
    list->setCurrentIndex(selected);
    return list;
}

QLineEdit* ConfigDialog::Edit(const char* name, const QString& text) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

std::optional<uint8_t> ConfigDialog::ByteOf(const QLineEdit& edit, const QString& label) {
    const auto value = TypedByte(edit.text().toStdString());
    if (!value) {
        // Reports the problem itself, so a caller only has to pass the nullopt on.
        m_ui.ShowMessage((label + QStringLiteral(" must be between 0 ~ 255")).toStdString());
    }
    return value;
}

QStringList AttributeItems() {
    // Keeps the order of kAttributeNames, since the datum dialog uses the list position as the
    // attribute's value.
    QStringList items;
    for (const char* name : kAttributeNames) {
        items << QLatin1String(name);
    }
    return items;
}

}  // namespace orbilux::ui
