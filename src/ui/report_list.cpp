/*
 * Gives a plain list a column title by laying a header view over its top margin. The header has a
 * model of its own with one column and no rows, which carries only the title; the list's rows are
 * not connected to it.
 */
#include "ui/report_list.h"

#include <QHeaderView>
#include <QStandardItemModel>

namespace orbilux::ui {

ReportList::ReportList(const QString& column, int columnWidth, QWidget* parent)
    : QListWidget(parent) {
    m_columns = new QStandardItemModel(0, 1, this);
    m_columns->setHorizontalHeaderLabels({column});
    m_header = new QHeaderView(Qt::Horizontal, this);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setModel(m_columns);
    m_header->setStretchLastSection(false);
    m_header->setSectionsClickable(false);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_header->resizeSection(0, columnWidth);
    // The header sits in the margin above the rows, as in a table view.
    setViewportMargins(0, m_header->sizeHint().height(), 0, 0);
}

void ReportList::HideHeader() {
    m_header->hide();
    // The margin has to go as well, or an empty strip would stay above the rows.
    setViewportMargins(0, 0, 0, 0);
}

void ReportList::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    // The header is a child of the list, not of its scrolling viewport, so it has to be placed by
    // hand inside the frame after each resize.
    const QRect area = contentsRect();
    m_header->setGeometry(area.left(), area.top(), area.width(), m_header->sizeHint().height());
}

}  // namespace orbilux::ui
