/*
 * Drives the scatter page of a real window and checks it from outside, through its text fields,
 * its controls and the pixels of its plot. Fixes enter by AddFix, from an NMEA file or from the
 * simulated receiver. Where a test adds or loads them itself, it calls Refresh before it reads the
 * fields or the plot. The dot checks rest on the plot's geometry: the centre is (200, 140) and a
 * square is 50 pixels wide, so expected positions follow from distance divided by scale.
 */
#include <gmock/gmock.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "tools/scatter.h"
#include "tools/scatter_plot.h"
#include "ui/scatter_page.h"
#include "ui_fixture.h"

namespace orbilux::ui::test {
namespace {

using ::testing::ElementsAre;

// 0.001° north of the equator is a·(1 − e²)·0.001·π/180 = 110.574 m away.
const GeodeticPosition kOrigin{0, 0, 0};
const GeodeticPosition kNorth{0.001, 0, 0};

// Keeps the list's order, so the comparisons below check the order of the scales as well as their
// texts.
QStringList Entries(const QComboBox& list) {
    QStringList entries;
    for (int i = 0; i < list.count(); ++i) {
        entries << list.itemText(i);
    }
    return entries;
}

class ScatterPageTest : public WindowTest {
protected:
    QString Text(const char* field) { return Find<QLineEdit>(field)->text(); }
    ScatterPlot& Plot() { return *Find<ScatterPlot>("scatterPlot"); }
    // Whether any pixel within two of the grid point (x, y) has the dots' colour.
    bool DotNear(double x, double y) {
        // grab() renders the plot into an image at once, so a changed control can be checked
        // without waiting for a paint event.
        const QImage image = Plot().grab().toImage();
        const QPoint centre = ScatterPlot::WidgetPoint(x, y);
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const QPoint at = centre + QPoint(dx, dy);
                // Points beyond the image's edge are skipped before pixelColor reads them. The
                // colour must match exactly, so a blended pixel at a dot's edge does not count.
                if (image.valid(at) && image.pixelColor(at) == QColor(200, 50, 0)) {
                    return true;
                }
            }
        }
        return false;
    }
};

TEST_F(ScatterPageTest, IsTheScatterTabWithItsControlsAndDefaults) {
    OpenWindow();
    QTabWidget& sheet = window->Sheet();
    const int index = sheet.indexOf(&window->ScatterPage());
    ASSERT_GE(index, 0);
    EXPECT_EQ(sheet.tabText(index), QStringLiteral("Scatter"));
    // Fixes the tab order too. Were the page the first tab, tabText(-1) would return an empty
    // string and this would simply fail.
    EXPECT_EQ(sheet.tabText(index - 1), QStringLiteral("Register"));
    EXPECT_EQ(Entries(*Find<QComboBox>("scatterMetreScale")),
              QStringList({"1m", "2m", "3m", "5m", "10m", "20m", "30m", "40m", "50m", "100m",
                           "150m", "200m", "300m"}));
    EXPECT_EQ(Entries(*Find<QComboBox>("scatterArcScale")),
              QStringList({"1\"", "2\"", "3\"", "5\"", "10\"", "60\"", "120\"", "180\"", "300\"",
                           "600\""}));
    EXPECT_EQ(Entries(*Find<QComboBox>("scatterCoor")), QStringList({"ENU", "LLA"}));
    for (const char* list : {"scatterMetreScale", "scatterArcScale", "scatterCoor"}) {
        EXPECT_EQ(Find<QComboBox>(list)->currentIndex(), 0) << list;
    }
    // isHidden() reports an explicit hide, whereas isVisible() would be false for both lists while
    // another tab is in front.
    EXPECT_TRUE(Find<QComboBox>("scatterArcScale")->isHidden());
    EXPECT_FALSE(Find<QComboBox>("scatterMetreScale")->isHidden());
    EXPECT_TRUE(Find<QCheckBox>("scatterShow")->isChecked());
    EXPECT_EQ(Find<QPushButton>("scatterSetOrigin")->text(), QStringLiteral("Set Origin"));
    EXPECT_EQ(Find<QPushButton>("scatterClear")->text(), QStringLiteral("Clear"));
    for (const char* field :
         {"scatterEast", "scatterNorth", "scatterUp", "scatterRms", "scatterCep"}) {
        EXPECT_EQ(Text(field), QString()) << field;
    }
}

TEST_F(ScatterPageTest, FixesShowAsDotsAndFiguresAndSetOriginMovesThem) {
    OpenWindow();
    window->Scatter().AddFix(kOrigin);
    window->Scatter().AddFix(kNorth);
    window->ScatterPage().Refresh();
    EXPECT_EQ(Text("scatterEast"), QStringLiteral("0.000 m"));
    EXPECT_EQ(Text("scatterNorth"), QStringLiteral("110.574 m"));
    // Distances 0 and 110.574: RMS 110.574/√2, median their mean.
    EXPECT_EQ(Text("scatterRms"), QStringLiteral("78.188 m"));
    EXPECT_EQ(Text("scatterCep"), QStringLiteral("55.287 m"));

    // At 1 m a square only the origin is inside; at 50 m the northern fix is 2.2 squares up,
    // outside; at 100 m it is 55 pixels above the centre.
    EXPECT_TRUE(DotNear(200, 140));
    EXPECT_FALSE(DotNear(200, 85));
    // The new scale redraws without a Refresh: 110.574 / 100 · 50 is 55 pixels up, and 140 − 55 =
    // 85.
    Find<QComboBox>("scatterMetreScale")->setCurrentIndex(9);  // 100m
    EXPECT_TRUE(DotNear(200, 85));

    // Hiding must take both dots away yet keep the fixes, since the checks after Set Origin need
    // them again.
    Find<QCheckBox>("scatterShow")->setChecked(false);
    EXPECT_FALSE(DotNear(200, 85));
    EXPECT_FALSE(DotNear(200, 140));
    Find<QCheckBox>("scatterShow")->setChecked(true);

    // The origin moves to the latest fix, so its north offset becomes 0 and the first fix drops to
    // 140 + 55 = 195.
    Find<QPushButton>("scatterSetOrigin")->click();
    EXPECT_EQ(Text("scatterNorth"), QStringLiteral("0.000 m"));
    EXPECT_TRUE(DotNear(200, 195)) << "the first fix is now 110 m south";

    Find<QPushButton>("scatterClear")->click();
    EXPECT_EQ(Text("scatterRms"), QString());
    EXPECT_FALSE(DotNear(200, 140));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ScatterPageTest, LlaShowsTheArcListAndDotsAroundTheCurrentPosition) {
    OpenWindow();
    window->Scatter().AddFix({24.785, 121.01, 0});
    // Three seconds of arc east of it.
    window->Scatter().AddFix({24.785, 121.01 + 3 / 3600.0, 0});
    window->ScatterPage().Refresh();
    Find<QComboBox>("scatterCoor")->setCurrentIndex(1);
    EXPECT_FALSE(Find<QComboBox>("scatterArcScale")->isHidden());
    EXPECT_TRUE(Find<QComboBox>("scatterMetreScale")->isHidden());
    EXPECT_TRUE(Find<QPushButton>("scatterSetOrigin")->isHidden());
    // Centred on the latest fix (24°47'6"N 121°0'39"E): at 1" a square the first is off the
    // grid, at 2" it is 1.5 squares left.
    EXPECT_TRUE(DotNear(200, 140));
    EXPECT_FALSE(DotNear(50, 140));
    // Index 1 is 2" a square: 3 / 2 · 50 = 75 pixels left of the centre, so x = 125. At 1" it was
    // 150 pixels, x = 50.
    Find<QComboBox>("scatterArcScale")->setCurrentIndex(1);
    EXPECT_TRUE(DotNear(125, 140));

    Find<QComboBox>("scatterCoor")->setCurrentIndex(0);
    EXPECT_TRUE(Find<QComboBox>("scatterArcScale")->isHidden());
    EXPECT_FALSE(Find<QPushButton>("scatterSetOrigin")->isHidden());
}

TEST_F(ScatterPageTest, SetOriginWithoutAFixSaysWhatToDo) {
    OpenWindow();
    Find<QPushButton>("scatterSetOrigin")->click();
    // Fatal on failure, because messages[0] below needs an entry.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("No position fix yet")));
}

TEST_F(ScatterPageTest, LoadNmeaPutsTheFileFixesInPlaceOfThePoints) {
    OpenWindow();
    // Must be gone after the load; left in, it would raise the count to 3 and shift the median.
    window->Scatter().AddFix({45, 10, 0});
    // The origin and a fix 0.001° north of it (LF only), between them one with a bad checksum.
    const QString path = dir.filePath(QStringLiteral("fixes.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 0000.0600 is 0.06 minutes, and 0.06 / 60 = 0.001°. The last sentence has fix quality 2 and
    // must count just as quality 1 does.
    file.write(
        "$GPGGA,120000.000,0000.0000,N,00000.0000,E,1,08,1.0,0.0,M,0.0,M,,0000*66\r\n"
        "$GPGGA,120002.000,4530.0000,N,01000.0000,E,1,08,1.0,0.0,M,0.0,M,,0000*32\r\n"
        "$GPGGA,120001.000,0000.0600,N,00000.0000,E,2,08,1.0,0.0,M,0.0,M,,0000*62\n");
    // Closing flushes the buffered sentences to the file before the page reads it.
    file.close();
    window->ScatterPage().LoadNmea(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->ScatterPage().Loading(); }, 5000));
    QTest::qWait(20);
    window->ScatterPage().Refresh();
    EXPECT_EQ(window->Scatter().Count(), 2u);
    EXPECT_EQ(Text("scatterCep"), QStringLiteral("55.287 m"));
    EXPECT_TRUE(messages.empty());

    window->ScatterPage().LoadNmea(QStringLiteral("/nonexistent-orbilux/x.nmea"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 5000));
    EXPECT_TRUE(messages[0].startsWith(
        QStringLiteral("Cannot read /nonexistent-orbilux/x.nmea: No such file or directory")));
    EXPECT_EQ(window->Scatter().Count(), 2u) << "a failed load kept the points";
}

TEST_F(ScatterPageTest, LiveFixesArriveWhileAnotherTabShows) {
    StartSimulator();
    OpenWindow();
    ConnectToSimulator();
    ASSERT_NE(window->Sheet().currentWidget(), &window->ScatterPage());
    // Nothing here calls Refresh or OnTimer, so the field fills only if the window updates the
    // page by itself during the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Text("scatterRms").isEmpty(); }, 10000));
    EXPECT_FALSE(Text("scatterEast").isEmpty());
    EXPECT_GT(window->Scatter().Summarise().figures.count, 0u);
}

}  // namespace
}  // namespace orbilux::ui::test
