#pragma once

#include <QString>
#include <initializer_list>

class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QWidget;

namespace orbilux::ui {

// Dialogs without given control positions are laid out by Qt through these few pieces, so every
// such dialog reads the same: titled groups of "label, field, hint" rows, and a button row.

// A titled group; `grid` receives the group's grid for AddRow.
QGroupBox* Group(const QString& title, QGridLayout*& grid);

// Label in column 0, field in column 1, an optional hint (a range, a unit) in column 2.
void AddRow(QGridLayout* grid, int row, const QString& label, QWidget* field,
            const QString& hint = {});

// The buttons side by side at the right edge, in the order given.
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons);

}  // namespace orbilux::ui
