#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <vector>

#include "tools/console_rows.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace orbilux {
class IUserInterface;
}

namespace orbilux::ui {

// The rows the Console page shows: time, direction, kind, text; at most the store's capacity.
class ConsoleModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Time, Direction, Kind, Text, ColumnCount };

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Appends `rows` and drops the oldest beyond `capacity`.
    void Append(std::vector<ConsoleRow>& rows, size_t capacity);
    void Clear();
    const ConsoleRow& Row(int row) const { return m_rows[static_cast<size_t>(row)]; }

private:
    std::deque<ConsoleRow> m_rows;
};

// The Console page: every line the reader hands on and every frame a command writes or reads, in
// arrival order. The link's threads fill the store; this page's own timer (GUI thread) takes what
// is new, unless paused, so no other thread touches it. Filter by kind, Pause (the store keeps
// filling, the view holds still), Clear, Copy (the selected rows) and Save (the rows shown, as
// text). Object names: "consoleRows" (the table), "consoleKind", "consolePause", "consoleClear",
// "consoleCopy", "consoleSave", "consoleCount".
class CConsole : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDrainPeriodMs = 200;
    static constexpr const char* kAllKinds = "All kinds";

    CConsole(ConsoleStore& store, IUserInterface& ui, QWidget* parent = nullptr);

    // Takes the store's new rows into the view (what the timer does); nothing while paused.
    void Drain();
    // The rows the filter lets through, as text, one per line.
    QString ShownText() const;
    // The selected rows the filter lets through, as text.
    QString SelectedText() const;
    // Writes ShownText to `path`; false after a message naming the file and the reason.
    bool SaveTo(const QString& path);
    // Instead of the file dialog (tests): returns the chosen path, empty for none.
    void SetChooseFile(std::function<QString()> choose) { m_chooseFile = std::move(choose); }

    ConsoleModel& Model() { return m_model; }
    QSortFilterProxyModel& Shown() { return *m_filter; }

public slots:
    void Copy();
    void Save();
    void ClearRows();

private:
    void SetKindFilter(const QString& kind);
    void ShowCount();
    QString TextOf(const std::vector<int>& sourceRows) const;

    ConsoleStore& m_store;
    IUserInterface& m_ui;
    ConsoleModel m_model;
    QSortFilterProxyModel* m_filter = nullptr;
    QTableView* m_table = nullptr;
    QComboBox* m_kind = nullptr;
    QPushButton* m_pause = nullptr;
    QLabel* m_count = nullptr;
    QTimer m_timer;
    uint64_t m_cursor = 0;
    uint64_t m_missed = 0;
    std::vector<ConsoleRow> m_incoming;
    std::function<QString()> m_chooseFile;
};

}  // namespace orbilux::ui
