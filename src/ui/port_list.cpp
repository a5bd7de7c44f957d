/*
 * Keeps one combo box row for each port number, port 1 in row 0, and renews the texts in place, so
 * a refresh leaves the rows and the current selection as they are.
 */
#include "ui/port_list.h"

#include <QAbstractItemView>

#include "link/port_map.h"

namespace orbilux::ui {

PortList::PortList(QWidget* parent) : QComboBox(parent) {
    for (int port = 1; port <= kMaxPortNumber; ++port) {
        addItem(QString());
    }
    Refresh();
}

void PortList::Refresh() {
    for (int port = 1; port <= kMaxPortNumber; ++port) {
        setItemText(port - 1, QString::fromStdString(GlobalPortMap().Describe(port)));
    }
}

void PortList::showEvent(QShowEvent* event) {
    Refresh();
    QComboBox::showEvent(event);
}

void PortList::showPopup() {
    Refresh();
    // Device paths are longer than the closed list is wide.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 24);
    QComboBox::showPopup();
}

}  // namespace orbilux::ui
