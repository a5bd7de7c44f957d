/*
 * Runs a series of receiver restarts from a group of controls and shows the times as a table, a
 * bar chart and a summary line, on a page that also opens the KML converter. CTtffGroup::Start()
 * checks the options and hands them to the session, whose thread reports through two callbacks;
 * these hop to the GUI thread and end in AddRun() for each run and Finish() at the end. m_runs is
 * the one store behind chart, summary and CSV, and is touched on the GUI thread only. A series
 * must be ended while the link and the group still exist.
 */
#include "ui/tool_page.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <ctime>

#include "link/link_controller.h"
#include "link/user_interface.h"
#include "tools/ttff_session.h"
#include "ui/dialog_units.h"
#include "ui/gui_thread.h"
#include "ui/pictures.h"

namespace orbilux::ui {

namespace {

// In pixels, as it goes straight to drawImage, while the group's rectangle below is in dialog
// units and is converted by DluRect.
constexpr QPoint kPicturePosition{120, 90};
// Between the picture and the Kml Convert button.
constexpr QRect kTtffGroupDlu{3, 92, 291, 106};

QColor ColourOf(const Rgb& rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// A time of 0 stands for no start time and gives "-". Others give the UTC time of day without the
// date: 3661 gives "01:01:01".
QString StartTimeText(std::time_t time) {
    if (time == 0) {
        return QStringLiteral("-");
    }
    std::tm utc{};
    // gmtime_r fills the caller's own struct, where gmtime would use a buffer shared by all
    // threads.
    gmtime_r(&time, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &utc);
    return QString::fromLatin1(text);
}

QSpinBox* NewSpinBox(QWidget* parent, const char* name, int lowest, int highest, int value,
                     const QRect& geometry) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // The range comes before the value: a new QSpinBox spans 0 to 99, and setValue would cut a
    // larger default down to 99.
    box->setRange(lowest, highest);
    box->setValue(value);
    box->setGeometry(geometry);
    return box;
}

void NewLabel(QWidget* parent, const char* text, const QRect& geometry) {
    auto* label = new QLabel(QLatin1String(text), parent);
    label->setGeometry(geometry);
}

}  // namespace

TtffChart::TtffChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ttffChart"));
}

// Takes the whole list each time and schedules a repaint; an empty list clears the bars.
void TtffChart::SetRuns(std::vector<TtffRun> runs) {
    m_runs = std::move(runs);
    update();
}

void TtffChart::paintEvent(QPaintEvent*) {
    // The layout is worked out anew at each paint from the current size, so a resize needs no
    // handling of its own.
    const TtffChartLayout layout = LayoutTtffChart(m_runs, width(), height());
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    QFont small = font();
    small.setPixelSize(9);
    painter.setFont(small);
    const PixelRect& plot = layout.plot;
    painter.setPen(ColourOf(kBarFrameGrey));
    for (const TtffTick& tick : layout.ticks) {
        painter.drawLine(plot.left, tick.y, plot.right, tick.y);
        painter.setPen(ColourOf(kDarkGreyText));
        // The label's box is 12 pixels high and centred on the tick's line, and ends 3 pixels
        // short of the plot.
        painter.drawText(QRect(0, tick.y - 6, plot.left - 3, 12), Qt::AlignRight | Qt::AlignVCenter,
                         QString::fromStdString(tick.label));
        // Back to the grid colour, since the label changed the pen and the next tick starts with
        // its line.
        painter.setPen(ColourOf(kBarFrameGrey));
    }
    for (const TtffBar& bar : layout.bars) {
        const QRect box(QPoint(bar.rect.left, bar.rect.top),
                        QPoint(bar.rect.right - 1, bar.rect.bottom - 1));
        // A run with a fix is a filled bar, one without is only an outline, so a timeout cannot be
        // taken for a measured time.
        if (bar.fixed) {
            painter.fillRect(box, ColourOf(kBlueBar));
        } else {
            painter.setPen(ColourOf(kRedBarOutline));
            // Only the right side is pulled in by a pixel. drawRect's lower line falls one row
            // below the box, on bar.rect.bottom.
            painter.drawRect(box.adjusted(0, 0, -1, 0));
        }
        if (!bar.label.empty()) {
            painter.setPen(ColourOf(kDarkGreyText));
            // A 20-pixel box centred under the bar. A bar with an empty label gets none, which
            // leaves the choice of labelled bars to the layout.
            painter.drawText(QRect(box.center().x() - 10, plot.bottom + 1, 20, 12),
                             Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(bar.label));
        }
    }
    // The axes come last so that they lie over the grid lines and the bars.
    painter.setPen(ColourOf(kBlack));
    painter.drawLine(plot.left, plot.top, plot.left, plot.bottom);
    painter.drawLine(plot.left, plot.bottom, plot.right, plot.bottom);
}

// Only builds the controls; nothing is sent until Start(). Positions are pixels within the group.
CTtffGroup::CTtffGroup(LinkController& link, INmeaSink* inner, IUserInterface& ui, QWidget* parent)
    : QGroupBox(QStringLiteral("TTFF test"), parent), m_link(link), m_ui(ui), m_watch(inner) {
    setObjectName(QStringLiteral("ttffGroup"));
    NewLabel(this, "Mode", {8, 20, 30, 20});
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("ttffMode"));
    // Each entry carries its StartMode as item data, so Start() does not depend on the order of
    // the list.
    for (StartMode mode : {StartCold, StartWarm, StartHot}) {
        m_mode->addItem(QLatin1String(TtffModeName(mode)), static_cast<int>(mode));
    }
    m_mode->setGeometry(38, 20, 56, 20);
    const TtffOptions defaults;
    NewLabel(this, "Runs", {100, 20, 30, 20});
    // The lowest values are 1 run and 1 second of timeout, but 0 for the settle time, so a series
    // can go on without a pause.
    m_runCount = NewSpinBox(this, "ttffRuns", 1, kTtffMaxRuns, defaults.runs, {130, 20, 50, 20});
    NewLabel(this, "Timeout", {186, 20, 46, 20});
    m_timeout = NewSpinBox(this, "ttffTimeout", 1, kTtffMaxSeconds, defaults.timeoutSeconds,
                           {232, 20, 62, 20});
    m_timeout->setSuffix(QStringLiteral(" s"));
    NewLabel(this, "Settle", {300, 20, 36, 20});
    m_settle = NewSpinBox(this, "ttffSettle", 0, kTtffMaxSeconds, defaults.settleSeconds,
                          {336, 20, 54, 20});
    m_settle->setSuffix(QStringLiteral(" s"));

    m_table = new QTableWidget(0, 4, this);
    m_table->setObjectName(QStringLiteral("ttffTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Run"), QStringLiteral("Start (UTC)"),
                                        QStringLiteral("TTFF"), QStringLiteral("Sats")});
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(17);
    m_table->horizontalHeader()->setFixedHeight(18);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setGeometry(8, 46, 190, 104);
    for (int column = 0; column < 4; ++column) {
        // The columns take 32 + 64 + 56 + 32 = 184 of the table's 190 pixels.
        m_table->setColumnWidth(column, column == 1 ? 64 : column == 2 ? 56 : 32);
    }

    m_chart = new TtffChart(this);
    m_chart->setGeometry(204, 46, 168, 104);

    m_start = new QPushButton(QStringLiteral("Start"), this);
    m_start->setObjectName(QStringLiteral("ttffStart"));
    m_start->setGeometry(378, 46, 54, 22);
    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    m_stop->setObjectName(QStringLiteral("ttffStop"));
    m_stop->setGeometry(378, 72, 54, 22);
    m_stop->setEnabled(false);
    m_save = new QPushButton(QStringLiteral("Save CSV"), this);
    m_save->setObjectName(QStringLiteral("ttffSave"));
    m_save->setGeometry(378, 128, 54, 22);
    for (QPushButton* button : {m_start, m_stop, m_save}) {
        // Keeps Enter in one of the number boxes from pressing a button when the group sits in a
        // dialog.
        button->setAutoDefault(false);
    }
    connect(m_start, &QPushButton::clicked, this, &CTtffGroup::Start);
    connect(m_stop, &QPushButton::clicked, this, &CTtffGroup::Stop);
    connect(m_save, &QPushButton::clicked, this, &CTtffGroup::ChooseCsvFile);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("ttffSummary"));
    m_summary->setGeometry(8, 152, 422, 16);
}

// The callbacks hold `this`, so the thread has to be over before the members are destroyed, which
// happens after this body.
CTtffGroup::~CTtffGroup() {
    End();
}

// Stop() asks the session to end and Wait() blocks until it has; the order matters, as waiting
// first would sit out the whole series.
void CTtffGroup::End() {
    m_session.Stop();
    m_session.Wait();
}

void CTtffGroup::Start() {
    // The Start button is disabled during a series, but this is a public slot and can be called in
    // other ways.
    if (m_session.Running()) {
        return;
    }
    if (!m_link.IsConnected()) {
        m_ui.ShowMessage(kNoLinkMessage);
        return;
    }
    // The options are copied from the controls once. ShowSummary() reads the mode from this copy,
    // so choosing another mode during a series does not alter its summary.
    m_options.mode = static_cast<StartMode>(m_mode->currentData().toInt());
    m_options.runs = m_runCount->value();
    m_options.timeoutSeconds = m_timeout->value();
    m_options.settleSeconds = m_settle->value();
    if (const auto refusal = CheckTtffOptions(m_options)) {
        m_ui.ShowMessage(*refusal);
        return;
    }
    TtffEvents events;
    // The session's thread never touches a widget: each event is carried to the GUI thread.
    events.run = [this](const TtffRun& run) { RunOnThreadOf(this, [this, run] { AddRun(run); }); };
    events.finished = [this](TtffEnd end) { RunOnThreadOf(this, [this, end] { Finish(end); }); };
    // A session that does not start leaves the controls, the table and the earlier runs as they
    // were.
    if (!m_session.Start(m_options, std::move(events))) {
        return;
    }
    // The earlier runs are dropped only now, so a refused start keeps them on view and ready to
    // save.
    m_runs.clear();
    m_table->setRowCount(0);
    m_chart->SetRuns({});
    ShowSummary(QStringLiteral(" - running"));
    m_start->setEnabled(false);
    m_stop->setEnabled(true);
}

// Leaves the buttons alone: they change in Finish(), when the session reports its end. Waiting is
// left to End().
void CTtffGroup::Stop() {
    m_session.Stop();
}

// Adds the run to m_runs first, because the chart and the summary are both rebuilt from that list.
void CTtffGroup::AddRun(const TtffRun& run) {
    m_runs.push_back(run);
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    // One decimal: 32.46 seconds show as "32.5 s". A run without a fix shows "no fix" and leaves
    // the satellite cell empty.
    const QString time = run.fixed ? QString::number(run.seconds, 'f', 1) + QStringLiteral(" s")
                                   : QStringLiteral("no fix");
    const QString texts[] = {QString::number(run.number), StartTimeText(run.startUtc), time,
                             run.fixed ? QString::number(run.satellitesUsed) : QString()};
    for (int column = 0; column < 4; ++column) {
        // The table takes ownership of each item and deletes it when the rows are cleared.
        m_table->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
    m_table->scrollToBottom();
    m_chart->SetRuns(m_runs);
    ShowSummary(QStringLiteral(" - running"));
}

// The buttons are switched back whatever the reason for the end. The runs stay, so a series that
// was stopped or failed can still be saved.
void CTtffGroup::Finish(TtffEnd end) {
    m_start->setEnabled(true);
    m_stop->setEnabled(false);
    // Each reason needs its case here; one without would leave " - running" in the summary.
    switch (end) {
        case TtffEnd::Done:
            ShowSummary();
            break;
        case TtffEnd::Stopped:
            ShowSummary(QStringLiteral(" - stopped"));
            break;
        case TtffEnd::Refused:
            ShowSummary(QStringLiteral(" - the receiver refused the restart (NACK)"));
            break;
        case TtffEnd::NoAnswer:
            ShowSummary(QStringLiteral(" - the restart was not answered"));
            break;
        case TtffEnd::NoLink:
            ShowSummary(QStringLiteral(" - the link was lost"));
            break;
    }
}

// Recomputes the line from all runs so far and adds `tail`, which is empty for a series that ran
// to its end.
void CTtffGroup::ShowSummary(const QString& tail) {
    m_summary->setText(
        QString::fromStdString(TtffSummaryLine(m_options.mode, SummarizeTtff(m_runs))) + tail);
}

// Writes the runs held at the moment, also in the middle of a series. A failure is shown to the
// user and returned as false.
bool CTtffGroup::SaveCsv(const QString& path) {
    std::string error;
    if (!WriteTtffCsv(path.toStdString(), m_runs, error)) {
        m_ui.ShowMessage(error);
        return false;
    }
    return true;
}

void CTtffGroup::ChooseCsvFile() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save TTFF runs"), QStringLiteral("ttff.csv"),
        QStringLiteral("CSV files (*.csv);;All files (*)"));
    // The path is empty when the dialog was cancelled; then nothing is written.
    if (!path.isEmpty()) {
        SaveCsv(path);
    }
}

CTool::CTool(std::function<void()> openConverter, QWidget* parent)
    : QWidget(parent), m_openConverter(std::move(openConverter)) {
    setObjectName(QStringLiteral("toolPage"));
    setFixedSize(DluSize(kPageDlu.width(), kPageDlu.height()));
    auto* button = new QPushButton(QStringLiteral("Kml Convert"), this);
    button->setObjectName(QStringLiteral("kmlConvert"));
    button->setGeometry(DluRect(20, 200, 257, 20));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, &CTool::KmlConvert);
}

// The group becomes a child of the page, which deletes it. Call this once and before the page is
// shown: a second call would replace m_ttff, so EndTtff() would no longer reach the first group,
// and Qt does not show a child added to a visible parent by itself.
CTtffGroup& CTool::AddTtffGroup(LinkController& link, INmeaSink* inner, IUserInterface& ui) {
    m_ttff = new CTtffGroup(link, inner, ui, this);
    m_ttff->setGeometry(DluRect(kTtffGroupDlu.x(), kTtffGroupDlu.y(), kTtffGroupDlu.width(),
                                kTtffGroupDlu.height()));
    return *m_ttff;
}

void CTool::EndTtff() {
    if (m_ttff) {
        m_ttff->End();
    }
}

void CTool::KmlConvert() {
    // An empty function may be given; the button then does nothing.
    if (m_openConverter) {
        m_openConverter();
    }
}

void CTool::paintEvent(QPaintEvent*) {
    // Qt paints through a back buffer, so the sprite over the background shows without flicker.
    QPainter painter(this);
    painter.drawImage(kPicturePosition, KmlConversionSprite());
}

}  // namespace orbilux::ui
