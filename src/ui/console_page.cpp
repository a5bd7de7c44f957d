/*
 * Shows the rows of a ConsoleStore in a filtered table and lets the user pause, clear, copy and
 * save them. A timer calls Drain(), which takes the rows after m_cursor from the store and appends
 * them to ConsoleModel, which keeps at most the store's capacity. The table sees the model through
 * a proxy that filters by kind, so row numbers from the table must be mapped back to the model
 * before use. Saving writes the rows that pass the filter, copying only the selected ones.
 */
#include "ui/console_page.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "link/user_interface.h"
#include "tools/output_file.h"
#include "ui/dialog_units.h"

namespace orbilux::ui {

int ConsoleModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ConsoleModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ConsoleModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const ConsoleRow& row = Row(index.row());
    if (role == Qt::TextAlignmentRole && index.column() == Time) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
        case Time:
            return QString::number(row.ms);
        case Direction:
            // The direction's underlying value is itself the character to show.
            return QString(QLatin1Char(static_cast<char>(row.direction)));
        case Kind:
            return QString::fromStdString(row.kind);
        case Text:
            return QString::fromStdString(row.text);
        default:
            return {};
    }
}

QVariant ConsoleModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    static const char* const kTitles[] = {"ms", "Dir", "Kind", "Text"};
    // The range check comes before the array access; kTitles must follow the order of the column
    // values.
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(kTitles[section])
                                                 : QVariant{};
}

// Adds new rows at the end and drops the oldest so that no more than capacity remain. The rows are
// moved out of the caller's vector, so their texts must not be read afterwards.
void ConsoleModel::Append(std::vector<ConsoleRow>& rows, size_t capacity) {
    if (rows.empty()) {
        return;
    }
    // Only the newest `capacity` of the new rows can stay.
    const size_t keep = std::min(rows.size(), capacity);
    const size_t skip = rows.size() - keep;
    // With capacity 5, 4 rows held and 3 new ones, keep is 3, skip 0 and overflow 2. With 8 new
    // ones, keep is 5, skip 3 and overflow 4, so all old rows go. Since keep is at most capacity,
    // overflow never exceeds the rows held.
    const size_t overflow = m_rows.size() + keep > capacity ? m_rows.size() + keep - capacity : 0;
    if (overflow > 0) {
        // The begin and end calls must enclose each change so that the proxy and table stay in
        // step. The last row given is inclusive, hence the -1.
        beginRemoveRows({}, 0, static_cast<int>(overflow) - 1);
        m_rows.erase(m_rows.begin(), m_rows.begin() + static_cast<std::ptrdiff_t>(overflow));
        endRemoveRows();
    }
    // Taken after the removal, because the new rows start where the shortened list ends.
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(keep) - 1);
    std::move(rows.begin() + static_cast<std::ptrdiff_t>(skip), rows.end(),
              std::back_inserter(m_rows));
    endInsertRows();
}

void ConsoleModel::Clear() {
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

CConsole::CConsole(ConsoleStore& store, IUserInterface& ui, QWidget* parent)
    : QWidget(parent), m_store(store), m_ui(ui) {
    setObjectName(QStringLiteral("consolePage"));
    // At least a page's size; it fills whatever room the sheet gives it.
    setMinimumSize(DluSize(kPageDlu.width(), kPageDlu.height()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(DluX(4), DluY(4), DluX(4), DluY(4));

    auto* bar = new QHBoxLayout;
    auto* kindLabel = new QLabel(QStringLiteral("Kind:"), this);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("consoleKind"));
    m_kind->addItem(QLatin1String(kAllKinds));
    m_kind->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    kindLabel->setBuddy(m_kind);
    m_pause = new QPushButton(QStringLiteral("Pause"), this);
    m_pause->setObjectName(QStringLiteral("consolePause"));
    m_pause->setCheckable(true);
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    clear->setObjectName(QStringLiteral("consoleClear"));
    auto* copy = new QPushButton(QStringLiteral("Copy"), this);
    copy->setObjectName(QStringLiteral("consoleCopy"));
    auto* save = new QPushButton(QStringLiteral("Save..."), this);
    save->setObjectName(QStringLiteral("consoleSave"));
    bar->addWidget(kindLabel);
    bar->addWidget(m_kind, 1);
    bar->addWidget(m_pause);
    bar->addWidget(clear);
    bar->addWidget(copy);
    bar->addWidget(save);
    column->addLayout(bar);

    m_filter = new QSortFilterProxyModel(this);
    m_filter->setSourceModel(&m_model);
    // Makes the expression set by SetKindFilter() test the kind column only.
    m_filter->setFilterKeyColumn(ConsoleModel::Kind);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("consoleRows"));
    m_table->setModel(m_filter);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(DluY(9));
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(ConsoleModel::Time, DluX(32));
    m_table->setColumnWidth(ConsoleModel::Direction, DluX(16));
    m_table->setColumnWidth(ConsoleModel::Kind, DluX(64));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // pixelSize() is -1 for a font sized in points, so 11 pixels serves then.
    fixed.setPixelSize(font().pixelSize() > 0 ? font().pixelSize() : 11);
    m_table->setFont(fixed);
    column->addWidget(m_table, 1);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("consoleCount"));
    column->addWidget(m_count);
    ShowCount();

    connect(m_kind, &QComboBox::currentTextChanged, this, &CConsole::SetKindFilter);
    connect(m_pause, &QPushButton::toggled, this, [this](bool paused) {
        m_pause->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
        // The checked state has already changed when toggled arrives, so Drain() runs at once on
        // Resume instead of waiting for the next tick.
        if (!paused) {
            Drain();
        }
    });
    connect(clear, &QPushButton::clicked, this, &CConsole::ClearRows);
    connect(copy, &QPushButton::clicked, this, &CConsole::Copy);
    connect(save, &QPushButton::clicked, this, &CConsole::Save);
    m_timer.setInterval(kDrainPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &CConsole::Drain);
    m_timer.start();
}

// Runs on each timer tick and on Resume. While paused, it leaves m_cursor alone, so the next call
// continues from where the view stopped; rows the store reports as lost meanwhile are added to
// m_missed.
void CConsole::Drain() {
    if (m_pause->isChecked()) {
        return;
    }
    m_incoming.clear();
    m_missed += m_store.TakeNew(m_cursor, m_incoming);
    if (m_incoming.empty()) {
        return;
    }
    // Kinds must be collected before Append(), which moves the strings out of m_incoming.
    for (const ConsoleRow& row : m_incoming) {
        const QString kind = QString::fromStdString(row.kind);
        if (m_kind->findText(kind, Qt::MatchExactly) < 0) {
            // Kinds after "All kinds", in name order.
            int at = 1;
            // Entry 0 is "All kinds", so the search starts at 1. With "A" and "C" listed, "B"
            // stops at 2 and goes between them.
            while (at < m_kind->count() && m_kind->itemText(at) < kind) {
                ++at;
            }
            m_kind->insertItem(at, kind);
        }
    }
    QScrollBar* scroll = m_table->verticalScrollBar();
    // Read before the rows are added, since they can raise the maximum. The table follows new rows
    // only if it was already at its end, so a user who has scrolled up is not pulled down.
    const bool atEnd = scroll->value() >= scroll->maximum();
    m_model.Append(m_incoming, m_store.Capacity());
    if (atEnd) {
        m_table->scrollToBottom();
    }
    ShowCount();
}

void CConsole::ShowCount() {
    // Counts the rows held by the model, including those the kind filter hides.
    QString text = QStringLiteral("%1 rows").arg(m_model.rowCount());
    if (m_missed > 0) {
        text += QStringLiteral(", %1 went by before the view took them").arg(m_missed);
    }
    m_count->setText(text);
}

void CConsole::SetKindFilter(const QString& kind) {
    if (kind == QLatin1String(kAllKinds)) {
        // An empty expression matches every row.
        m_filter->setFilterRegularExpression(QRegularExpression());
    } else {
        // The anchors demand the whole kind, so "AB" does not also show "ABC", and escaping keeps
        // special characters literal.
        m_filter->setFilterRegularExpression(QRegularExpression(
            QLatin1Char('^') + QRegularExpression::escape(kind) + QLatin1Char('$')));
    }
}

// Expects row numbers of m_model, not of the filtered table; both callers map them first.
QString CConsole::TextOf(const std::vector<int>& sourceRows) const {
    QString text;
    for (const int row : sourceRows) {
        text += QString::fromStdString(FormatConsoleRow(m_model.Row(row)));
        text += QLatin1Char('\n');
    }
    return text;
}

QString CConsole::ShownText() const {
    std::vector<int> rows;
    for (int row = 0; row < m_filter->rowCount(); ++row) {
        rows.push_back(m_filter->mapToSource(m_filter->index(row, 0)).row());
    }
    return TextOf(rows);
}

QString CConsole::SelectedText() const {
    std::vector<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows()) {
        rows.push_back(m_filter->mapToSource(index).row());
    }
    // In arrival order, whichever order they were picked in.
    std::sort(rows.begin(), rows.end());
    return TextOf(rows);
}

void CConsole::Copy() {
    QApplication::clipboard()->setText(SelectedText());
}

// Writes the shown rows as UTF-8 and returns true only if both Create() and Close() succeed. A
// failure of either ends in the same message, built from the error text it left.
bool CConsole::SaveTo(const QString& path) {
    const QByteArray bytes = ShownText().toUtf8();
    OutputFile file;
    std::string error;
    if (file.Create(path.toStdString(), error)) {
        file.Write({bytes.constData(), static_cast<size_t>(bytes.size())});
        if (file.Close(error)) {
            return true;
        }
    }
    m_ui.ShowMessage(error + ". Choose another file or folder.");
    return false;
}

void CConsole::Save() {
    // m_chooseFile, when set, replaces the file dialog. An empty path means the choice was
    // cancelled, and nothing is written.
    const QString path = m_chooseFile ? m_chooseFile()
                                      : QFileDialog::getSaveFileName(
                                            this, QStringLiteral("Save the console as text"),
                                            QStringLiteral("console.txt"),
                                            QStringLiteral("Text files (*.txt);;All files (*)"));
    if (!path.isEmpty()) {
        SaveTo(path);
    }
}

void CConsole::ClearRows() {
    // What came before the clear is not missed; what comes after it shows.
    m_cursor = m_store.Clear();
    // The count restarts together with the cursor that Clear() returned, so both refer to the same
    // point. The kind list, the filter and the paused state are kept.
    m_missed = 0;
    m_model.Clear();
    ShowCount();
}

}  // namespace orbilux::ui
