/*
 * Builds the shared pieces of dialog forms; the groups and button rows returned have no parent
 * until the caller places them.
 */
#include "ui/form_layout.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

namespace orbilux::ui {

QGroupBox* Group(const QString& title, QGridLayout*& grid) {
    auto* group = new QGroupBox(title);
    grid = new QGridLayout(group);
    return group;
}

void AddRow(QGridLayout* grid, int row, const QString& label, QWidget* field, const QString& hint) {
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(field, row, 1);
    // Without a hint column 2 stays free for a widget of the caller's own.
    if (!hint.isEmpty()) {
        grid->addWidget(new QLabel(hint), row, 2);
    }
}

QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons) {
    auto* row = new QHBoxLayout;
    // Takes up the spare width, which pushes the buttons right.
    row->addStretch(1);
    for (QWidget* button : buttons) {
        row->addWidget(button);
    }
    return row;
}

}  // namespace orbilux::ui
