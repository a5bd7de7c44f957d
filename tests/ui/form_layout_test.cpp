/*
 * Tests the helpers that build dialog forms: a titled group with a grid of label, field and hint
 * columns, and a row of buttons. The tests read the finished layouts back cell by cell, without
 * showing a window.
 */
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "ui/form_layout.h"

namespace orbilux::ui::test {
namespace {

// Gives an empty string for an empty cell or a widget that is not a label, so a misplaced label
// fails a comparison instead of crashing the test.
QString TextAt(QGridLayout* grid, int row, int column) {
    QLayoutItem* item = grid->itemAtPosition(row, column);
    auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    return label ? label->text() : QString();
}

TEST(FormLayout, GroupRowsPutLabelFieldAndHintInTheirColumns) {
    QGridLayout* grid = nullptr;
    // Owning the group is enough: its layout and the fields added to it are deleted along with it.
    std::unique_ptr<QGroupBox> group(Group(QStringLiteral("Position"), grid));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(group->title(), QStringLiteral("Position"));
    EXPECT_EQ(group->layout(), grid);

    auto* latitude = new QLineEdit;
    auto* altitude = new QLineEdit;
    AddRow(grid, 0, QStringLiteral("Lat."), latitude);
    AddRow(grid, 1, QStringLiteral("Alt."), altitude, QStringLiteral("(m)"));

    EXPECT_EQ(TextAt(grid, 0, 0), QStringLiteral("Lat."));
    EXPECT_EQ(grid->itemAtPosition(0, 1)->widget(), latitude);
    // A row without a hint leaves the third column empty, with no blank label in it.
    EXPECT_EQ(grid->itemAtPosition(0, 2), nullptr);
    EXPECT_EQ(TextAt(grid, 1, 0), QStringLiteral("Alt."));
    EXPECT_EQ(grid->itemAtPosition(1, 1)->widget(), altitude);
    EXPECT_EQ(TextAt(grid, 1, 2), QStringLiteral("(m)"));
}

TEST(FormLayout, ButtonRowKeepsTheOrderAtTheRightEdge) {
    QWidget dialog;
    auto* set = new QPushButton(QStringLiteral("Set"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    QHBoxLayout* row = ButtonRow({set, cancel});
    dialog.setLayout(row);

    // Two buttons and the spacer before them, which takes up the free width and pushes them to the
    // right.
    ASSERT_EQ(row->count(), 3);
    EXPECT_NE(row->itemAt(0)->spacerItem(), nullptr);
    EXPECT_EQ(row->itemAt(1)->widget(), set);
    EXPECT_EQ(row->itemAt(2)->widget(), cancel);
}

}  // namespace
}  // namespace orbilux::ui::test
