/*
 * Draws position fixes as a scatter plot and shows their offsets and spread figures beside it. The
 * page and the plot both hold references to the same points object, so it must outlive them. A
 * timer calls Refresh, which compares a revision number and rewrites the fields and repaints only
 * when the points changed; the lists and buttons change the plot's settings or the points and then
 * ask for an update. Loading a file happens on a worker thread that reports back to the GUI thread
 * through a queued call to LoadEnded.
 */
#include "ui/scatter_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <vector>

#include "link/user_interface.h"
#include "tools/scatter.h"
#include "tools/scatter_plot.h"
#include "ui/dialog_units.h"

namespace orbilux::ui {

namespace {

// The column of fields and controls at the left, in pixels; the plot fills the rest.
constexpr int kColumnLeft = 8;
constexpr int kColumnWidth = 84;
constexpr int kPlotLeft = 96;
constexpr int kPlotTop = 30;
// paintEvent draws in coordinates shifted left by kShiftX, so the widget is narrower by that
// amount and its right edge falls on drawing coordinate 400.
constexpr int kPlotWidth = 400 - ScatterPlot::kShiftX;
constexpr int kPlotHeight = 290;
constexpr int kRefreshMs = 250;

// Font sizes in points at 96 dots per inch, as pixels.
constexpr int PointsToPixels(int points) {
    // Adding 36, half of 72, rounds to the nearest pixel in integer arithmetic: 14 points give
    // 1380 / 72 = 19, and 7 points give 708 / 72 = 9.
    return (points * 96 + 36) / 72;
}

const QColor kLabelBlue(0, 50, 255);
const QColor kGridGrey(128, 128, 128);
const QColor kAxisGrey(108, 108, 108);
const QColor kTextGrey(50, 50, 50);
const QColor kPointRed(200, 50, 0);

QFont Font(const char* family, int points) {
    QFont font{QLatin1String(family)};
    // A pixel size keeps the text in proportion to the fixed pixel positions of the labels,
    // whatever the screen's resolution.
    font.setPixelSize(PointsToPixels(points));
    return font;
}

// Text with its top-left corner at (x, y), as the grid's labels are placed.
void TextAt(QPainter& painter, int x, int y, const QString& text) {
    // Given a bare point, drawText would take y as the baseline; with a rectangle it is the top
    // edge. Text beyond 200 by 40 pixels is clipped.
    painter.drawText(QRect(x, y, 200, 40), Qt::AlignLeft | Qt::AlignTop, text);
}

// The caption takes 16 pixels and the read-only box 20 right below it, 36 in all, so fields placed
// 40 apart leave a gap of 4.
QLineEdit* Field(const char* label, const char* name, QWidget* parent, int y) {
    auto* caption = new QLabel(QLatin1String(label), parent);
    caption->setGeometry(kColumnLeft, y, kColumnWidth, 16);
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setReadOnly(true);
    field->setGeometry(kColumnLeft, y + 16, kColumnWidth, 20);
    return field;
}

QComboBox* List(const char* name, const QStringList& entries, QWidget* parent, int y) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    list->addItems(entries);
    list->setGeometry(kColumnLeft, y, kColumnWidth, 22);
    return list;
}

QPushButton* Button(const char* text, const char* name, QWidget* parent, int y) {
    auto* button = new QPushButton(QLatin1String(text), parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(kColumnLeft, y, kColumnWidth, 24);
    // Keeps Enter from pressing one of these buttons when the page sits in a dialog.
    button->setAutoDefault(false);
    return button;
}

QString MetresField(double metres) {
    return QString::fromStdString(MetresText(metres));
}

}  // namespace

ScatterPlot::ScatterPlot(const ScatterPoints& points, QWidget* parent)
    : QWidget(parent), m_points(points) {
    setObjectName(QStringLiteral("scatterPlot"));
}

// Takes a drawing coordinate to the widget's own pixel, matching the translate in paintEvent. The
// casts drop the fraction before the shift.
QPoint ScatterPlot::WidgetPoint(double x, double y) {
    return QPoint(static_cast<int>(x) - kShiftX, static_cast<int>(y));
}

void ScatterPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // From here on positions are drawing coordinates. The shift is applied once, here, so no later
    // position may subtract it again.
    painter.translate(-kShiftX, 0);

    painter.setFont(Font("Arial Black", 14));
    painter.setPen(kLabelBlue);
    TextAt(painter, 195, 5, QStringLiteral("N"));
    TextAt(painter, 320, 125, QStringLiteral("E"));

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kGridGrey, 1, Qt::DotLine));
    painter.drawRect(kPlotLeft, kPlotTop, kPlotRight - kPlotLeft, kPlotBottom - kPlotTop);
    // Starts on the top edge and stops short of the bottom one, which the rectangle has already
    // drawn; the vertical lines treat left and right the same way.
    for (int y = kPlotTop; y < kPlotBottom; y += kGridPixels) {
        painter.drawLine(kPlotLeft, y, kPlotRight, y);
    }
    for (int x = kPlotLeft; x < kPlotRight; x += kGridPixels) {
        painter.drawLine(x, kPlotTop, x, kPlotBottom);
    }
    painter.setPen(QPen(kAxisGrey, 1, Qt::SolidLine));
    painter.drawLine(kPlotCentreX, kPlotTop, kPlotCentreX, kPlotBottom);
    painter.drawLine(kPlotLeft, kPlotCentreY, kPlotRight, kPlotCentreY);

    const QPen pointPen(kPointRed, 1, Qt::SolidLine);
    std::vector<PlotLabel> labels;
    if (!m_lla) {
        if (m_showPoints) {
            painter.setPen(pointPen);
            painter.setBrush(Qt::white);
            m_points.VisitEnu([&](const std::vector<float>& east, const std::vector<float>& north) {
                // Both vectors are read with the same index, so north must be at least as long as
                // east. A point for which EnuPixel gives no pixel is skipped; the others get a
                // circle 4 pixels wide, centred by the offset of 2.
                for (size_t i = 0; i < east.size(); ++i) {
                    if (const auto pixel = EnuPixel(east[i], north[i], m_metreScale)) {
                        painter.drawEllipse(QRectF(pixel->x - 2, pixel->y - 2, 4, 4));
                    }
                }
            });
        }
        labels = EnuTickLabels(m_metreScale);
        painter.setFont(Font("Arial", 9));
        painter.setPen(kTextGrey);
        TextAt(painter, 340, 243, QStringLiteral("(m)"));
        TextAt(painter, 90, 15, QStringLiteral("(m)"));
    } else {
        // The centre is latched: the first paint that can get a current position stores it, and
        // later fixes do not move the plot. Until then each paint tries again and shows the grid
        // and axis captions without points or tick labels.
        if (!m_llaCentre) {
            GeodeticPosition current;
            if (m_points.CurrentPosition(current)) {
                m_llaCentre = current;
            }
        }
        if (m_llaCentre) {
            // Points and tick labels both use this adjusted centre, so a dot agrees with the
            // labels around it; using m_llaCentre for one of them could set them apart.
            const GeodeticPosition centre = LlaLabelCentre(*m_llaCentre, m_arcScale);
            if (m_showPoints) {
                painter.setPen(pointPen);
                painter.setBrush(Qt::white);
                m_points.VisitLla([&](const std::vector<GeodeticPosition>& fixes) {
                    for (const GeodeticPosition& fix : fixes) {
                        if (const auto pixel = LlaPixel(fix, centre, m_arcScale)) {
                            painter.drawEllipse(QRectF(pixel->x - 1.5, pixel->y - 1.5, 3, 3));
                        }
                    }
                });
            }
            labels = LlaTickLabels(centre, m_arcScale);
        }
        painter.setFont(Font("Arial", 9));
        painter.setPen(kTextGrey);
        TextAt(painter, 315, 260, QStringLiteral("Lon."));
        TextAt(painter, 73, 20, QStringLiteral("Lat."));
        painter.setFont(Font("Arial", 7));
    }
    // Uses the font set last in the branch taken: 9 points for metres, 7 for latitude and
    // longitude.
    for (const PlotLabel& label : labels) {
        TextAt(painter, label.x, label.y, QString::fromStdString(label.text));
    }
}

CScatter::CScatter(ScatterPoints& points, IUserInterface& ui, QWidget* parent)
    : QWidget(parent), m_points(points), m_ui(ui) {
    setObjectName(QStringLiteral("scatterPage"));
    setFixedSize(DluSize(kPageDlu.width(), kPageDlu.height()));

    m_east = Field("East:", "scatterEast", this, 8);
    m_north = Field("North:", "scatterNorth", this, 48);
    m_up = Field("Up:", "scatterUp", this, 88);
    m_rms = Field("2D RMS:", "scatterRms", this, 128);
    m_cep = Field("CEP 50%:", "scatterCep", this, 168);

    auto* scale = new QLabel(QStringLiteral("Scale."), this);
    scale->setGeometry(kColumnLeft, 212, kColumnWidth, 16);
    QStringList metres;
    for (int value : kMetreScales) {
        metres << QStringLiteral("%1m").arg(value);
    }
    m_metreScale = List("scatterMetreScale", metres, this, 228);
    QStringList arcs;
    for (int value : kArcScales) {
        arcs << QStringLiteral("%1\"").arg(value);
    }
    // Occupies the same spot as the metre list; CoordinatesChosen shows one and hides the other.
    m_arcScale = List("scatterArcScale", arcs, this, 228);
    auto* coordinates = new QLabel(QStringLiteral("Coor."), this);
    coordinates->setGeometry(kColumnLeft, 254, kColumnWidth, 16);
    m_coordinates = List("scatterCoor", {QStringLiteral("ENU"), QStringLiteral("LLA")}, this, 270);

    m_setOrigin = Button("Set Origin", "scatterSetOrigin", this, 302);
    m_clear = Button("Clear", "scatterClear", this, 330);
    m_load = Button("Load NMEA...", "scatterLoad", this, 358);
    m_show = new QCheckBox(QStringLiteral("Show scatter"), this);
    m_show->setObjectName(QStringLiteral("scatterShow"));
    m_show->setGeometry(kColumnLeft, 390, kColumnWidth + 8, 20);

    m_plot = new ScatterPlot(m_points, this);
    m_plot->setGeometry(kPlotLeft, kPlotTop, kPlotWidth, kPlotHeight);

    // The first entry of every list, both scales at 1, the arc list hidden, the box checked.
    m_metreScale->setCurrentIndex(0);
    m_arcScale->setCurrentIndex(0);
    m_coordinates->setCurrentIndex(0);
    m_arcScale->hide();
    m_show->setChecked(true);

    // Connected after the initial values are set, so none of these slots runs during construction
    // and the plot starts from its own defaults.
    connect(m_metreScale, &QComboBox::currentIndexChanged, this, &CScatter::MetreScaleChosen);
    connect(m_arcScale, &QComboBox::currentIndexChanged, this, &CScatter::ArcScaleChosen);
    connect(m_coordinates, &QComboBox::currentIndexChanged, this, &CScatter::CoordinatesChosen);
    connect(m_setOrigin, &QPushButton::clicked, this, &CScatter::SetOrigin);
    connect(m_clear, &QPushButton::clicked, this, &CScatter::Clear);
    connect(m_load, &QPushButton::clicked, this, &CScatter::ChooseNmeaFile);
    connect(m_show, &QCheckBox::toggled, this, [this](bool show) {
        m_plot->SetShowPoints(show);
        m_plot->update();
    });
    connect(&m_refresh, &QTimer::timeout, this, &CScatter::Refresh);
    m_refresh.start(kRefreshMs);
    Refresh();
}

CScatter::~CScatter() {
    // Destroying a joinable std::thread calls std::terminate, and the worker uses this object and
    // m_points, so the destructor blocks until the load has ended. A LoadEnded call still queued
    // is dropped by Qt along with its receiver.
    if (m_loader.joinable()) {
        m_loader.join();
    }
}

void CScatter::Refresh() {
    // Read before the summary on purpose. If points arrive in between, the summary is newer than
    // the revision noted and the next tick refreshes once more; the other order could note a
    // revision whose points were never shown.
    const uint64_t revision = m_points.Revision();
    if (revision == m_shownRevision) {
        return;
    }
    m_shownRevision = revision;
    const ScatterSummary summary = m_points.Summarise();
    // East, north and up are offsets from the origin, so a fix alone is not enough. Without both,
    // the fields are blank rather than zero.
    const bool latest = summary.hasLatest && summary.hasOrigin;
    m_east->setText(latest ? MetresField(summary.latestEnu.east) : QString());
    m_north->setText(latest ? MetresField(summary.latestEnu.north) : QString());
    m_up->setText(latest ? MetresField(summary.latestEnu.up) : QString());
    const bool figures = summary.figures.count > 0;
    m_rms->setText(figures ? MetresField(summary.figures.rms2d) : QString());
    m_cep->setText(figures ? MetresField(summary.figures.cep50) : QString());
    m_plot->update();
}

void CScatter::SetOrigin() {
    if (!m_points.SetOriginAtLatest()) {
        m_ui.ShowMessage(
            "No position fix yet to take as the origin. Wait for a fix (or load an NMEA file), "
            "then press Set Origin.");
        return;
    }
    Refresh();
}

void CScatter::Clear() {
    m_points.Clear();
    Refresh();
}

void CScatter::MetreScaleChosen(int index) {
    // Qt reports -1 when a list has no selection, so the range is checked before the cast to an
    // unsigned index. The list was filled from kMetreScales in order, which makes entry and index
    // agree.
    if (index >= 0 && index < static_cast<int>(kMetreScales.size())) {
        m_plot->SetMetreScale(kMetreScales[static_cast<size_t>(index)]);
        m_plot->update();
    }
}

void CScatter::ArcScaleChosen(int index) {
    if (index >= 0 && index < static_cast<int>(kArcScales.size())) {
        m_plot->SetArcScale(kArcScales[static_cast<size_t>(index)]);
        m_plot->update();
    }
}

void CScatter::CoordinatesChosen(int index) {
    // Index 1 is LLA because the constructor lists ENU first.
    const bool lla = index == 1;
    m_metreScale->setVisible(!lla);
    m_setOrigin->setVisible(!lla);
    m_arcScale->setVisible(lla);
    if (lla) {
        // The plot centres on where the receiver is now.
        GeodeticPosition current;
        // Switching to LLA takes a new centre. With no position yet, nullopt leaves paintEvent to
        // latch the first one it can get.
        m_plot->SetLlaCentre(m_points.CurrentPosition(current)
                                 ? std::optional<GeodeticPosition>(current)
                                 : std::nullopt);
    }
    m_plot->SetLla(lla);
    m_plot->update();
}

void CScatter::ChooseNmeaFile() {
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(
        {QStringLiteral("NMEA files (*.txt *.nmea *.log)"), QStringLiteral("All files (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    LoadNmea(dialog.selectedFiles().front());
}

void CScatter::LoadNmea(const QString& path) {
    // Assigning to a std::thread that is still joinable calls std::terminate, so an earlier load
    // is joined first, which blocks the GUI thread until it ends.
    if (m_loader.joinable()) {
        m_loader.join();
    }
    m_load->setEnabled(false);
    m_loadEnded = false;
    // The worker touches no widget: it has its own copy of the path, writes to m_points and leaves
    // the rest to LoadEnded.
    m_loader = std::thread([this, path] {
        std::vector<GeodeticPosition> fixes;
        std::string error;
        const bool read = ReadScatterFixes(path.toStdString(), fixes, error);
        // A failed read keeps the points already there. A readable file with no fix still replaces
        // them, with an empty list.
        if (read) {
            m_points.Replace(fixes);
        }
        const int count = static_cast<int>(fixes.size());
        // Queued, so the inner lambda runs in the GUI thread's event loop. It captures the error
        // text and the count by value because the worker's locals may be gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, read, error = QString::fromStdString(error), count, path] {
                LoadEnded(read, error, count, path);
            },
            Qt::QueuedConnection);
    });
}

void CScatter::LoadEnded(bool read, const QString& error, int fixes, const QString& path) {
    // Posting this call was the worker's last step, so the join has little left to wait for, and
    // it leaves m_loader free for the next thread.
    m_loader.join();
    m_loadEnded = true;
    m_load->setEnabled(true);
    // Runs before the messages below, so the page already shows the new state when one appears.
    Refresh();
    if (!read) {
        m_ui.ShowMessage(error.toStdString() + "\nChoose a readable NMEA text file.");
    } else if (fixes == 0) {
        m_ui.ShowMessage("No fix in " + path.toStdString() +
                         ": it needs GGA sentences with a good checksum and fix quality 1, 2 or "
                         "3.");
    }
}

}  // namespace orbilux::ui
