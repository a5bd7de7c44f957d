/*
 * Checks that PageSheet keeps tabs in the order of the PageId values, whatever order they are
 * added in, and finds each page again by its id. Every case fills a fresh QTabWidget and reads the
 * captions back from left to right.
 */
#include <gtest/gtest.h>

#include <QTabWidget>

#include "ui/page_sheet.h"

namespace orbilux::ui::test {
namespace {

TEST(PageSheet, PagesTakeTheirPlaceWhicheverComeFirst) {
    const struct {
        const char* name;
        std::vector<PageId> added;
        QStringList order;
    } cases[] = {
        {"in order", {PageId::View, PageId::Download}, {"View", "Download"}},
        {"a later page before an earlier one",
         {PageId::View, PageId::Download, PageId::Connect, PageId::Binary, PageId::Register},
         {"View", "Connect", "Binary", "Download", "Register"}},
        {"reversed",
         {PageId::ConvertToKml, PageId::Tool, PageId::Scatter, PageId::View},
         {"View", "Scatter", "Tool", "KML"}},
    };
    const auto caption = [](PageId id) {
        // Indexed by the numeric value of PageId, so the names must follow the order of the
        // enumeration.
        static const char* const names[] = {"View",          "Connect",  "Binary",
                                            "Binary Output", "Download", "Register",
                                            "Scatter",       "Tool",     "KML"};
        return QString::fromLatin1(names[static_cast<int>(id)]);
    };
    for (const auto& c : cases) {
        QTabWidget tabs;
        PageSheet sheet(tabs);
        std::vector<QWidget*> pages;
        for (const PageId id : c.added) {
            pages.push_back(new QWidget);
            const int index = sheet.Add(id, pages.back(), caption(id));
            // The index holds only until a later insertion: Download is added at 1 after View,
            // then Connect takes 1 and moves it to 2. Hence the check at once.
            EXPECT_EQ(tabs.widget(index), pages.back()) << c.name;
        }
        QStringList order;
        for (int i = 0; i < tabs.count(); ++i) {
            order << tabs.tabText(i);
        }
        EXPECT_EQ(order, c.order) << c.name;
        for (size_t i = 0; i < c.added.size(); ++i) {
            EXPECT_EQ(sheet.Page(c.added[i]), pages[i]) << c.name;
        }
        // An id that was not added must give null; the reversed case has no Download page.
        EXPECT_EQ(sheet.Page(PageId::Download) != nullptr,
                  std::find(c.added.begin(), c.added.end(), PageId::Download) != c.added.end())
            << c.name;
    }
}

}  // namespace
}  // namespace orbilux::ui::test
