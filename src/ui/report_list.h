#pragma once

#include <QListWidget>

class QHeaderView;
class QStandardItemModel;

namespace orbilux::ui {

// A log list with one titled column, as the pages show their message rows: a list of text rows
// under a column header.
class ReportList : public QListWidget {
    Q_OBJECT

public:
    ReportList(const QString& column, int columnWidth, QWidget* parent = nullptr);

    QHeaderView& Header() { return *m_header; }
    // A list without the column header: the rows take its place.
    void HideHeader();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QStandardItemModel* m_columns = nullptr;
    QHeaderView* m_header = nullptr;
};

}  // namespace orbilux::ui
