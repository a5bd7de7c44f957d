#pragma once

#include <QString>
#include <utility>
#include <vector>

class QTabWidget;
class QWidget;

namespace orbilux::ui {

// The pages of the main window's sheet, in the order they always take.
enum class PageId {
    View,
    Connect,
    Binary,
    BinaryOutput,
    Download,
    Register,
    Scatter,
    Tool,
    ConvertToKml,
    Console
};

// Keeps the sheet in that order whichever pages exist, so a page added later still lands in its
// own place.
class PageSheet {
public:
    explicit PageSheet(QTabWidget& tabs) : m_tabs(tabs) {}

    // Inserts `page` behind every present page that comes before it; returns its tab index.
    int Add(PageId id, QWidget* page, const QString& caption);
    // nullptr when the page is not on the sheet.
    QWidget* Page(PageId id) const;

private:
    QTabWidget& m_tabs;
    std::vector<std::pair<PageId, QWidget*>> m_pages;  // in sheet order
};

}  // namespace orbilux::ui
