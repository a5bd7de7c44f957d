/*
 * Puts each page's tab in its place by PageId and finds a page again by its id.
 */
#include "ui/page_sheet.h"

#include <QTabWidget>
#include <algorithm>

namespace orbilux::ui {

int PageSheet::Add(PageId id, QWidget* page, const QString& caption) {
    // The first page with a larger id marks the place: with View, Connect and Download present,
    // Binary gets index 2.
    const auto place = std::find_if(m_pages.begin(), m_pages.end(),
                                    [id](const auto& present) { return present.first > id; });
    const int index = static_cast<int>(place - m_pages.begin());
    m_pages.insert(place, {id, page});
    return m_tabs.insertTab(index, page, caption);
}

QWidget* PageSheet::Page(PageId id) const {
    const auto it = std::find_if(m_pages.begin(), m_pages.end(),
                                 [id](const auto& present) { return present.first == id; });
    return it == m_pages.end() ? nullptr : it->second;
}

}  // namespace orbilux::ui
