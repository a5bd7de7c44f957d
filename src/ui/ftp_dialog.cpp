/*
 * Shows the form for an FTP transfer and passes what is typed there to a
 * PredictedEphemerisSession, which does the work. The dialog is also the session's view: status,
 * progress and button states come back through the three SetFtp methods, which move each change to
 * the GUI thread. The session must be opened before the dialog is shown, and it is closed when the
 * dialog is rejected or destroyed. RunAgpsDialog goes through that whole order.
 */
#include "ui/ftp_dialog.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadialGradient>
#include <QToolButton>
#include <QVBoxLayout>

#include "link/link_controller.h"
#include "ui/form_layout.h"
#include "ui/gui_thread.h"

namespace orbilux::ui {

namespace {

constexpr const char* kIntroText =
    "This utility can support to get  the predicted ephmeris  data from Norvane FTP server";
constexpr QSize kBannerSize{320, 60};

}  // namespace

QImage FtpBannerPicture() {
    QImage picture(kBannerSize, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(QPointF(0, 0), QPointF(0, kBannerSize.height()));
    sky.setColorAt(0.0, QColor(8, 16, 48));
    sky.setColorAt(1.0, QColor(30, 70, 140));
    painter.fillRect(picture.rect(), sky);
    // The globe's rim along the bottom.
    QRadialGradient earth(QPointF(160, 250), 230);
    // The circle's centre lies at y 250, far below the 60-pixel banner, and its radius is 230, so
    // only a cap from y 20 down is visible. The stop at 0.85 is 195.5 pixels from the centre, so
    // above the centre the rim brightens from about y 54 up to y 20.
    earth.setColorAt(0.85, QColor(40, 110, 200));
    earth.setColorAt(1.0, QColor(150, 210, 255));
    painter.setPen(Qt::NoPen);
    painter.setBrush(earth);
    painter.drawEllipse(QPointF(160, 250), 230, 230);
    // A satellite: body and two panels, with a dashed path down to the receiver's spot.
    painter.setBrush(QColor(220, 220, 225));
    painter.drawRect(QRectF(246, 12, 14, 10));
    painter.setBrush(QColor(70, 110, 200));
    painter.drawRect(QRectF(226, 14, 18, 6));
    painter.drawRect(QRectF(262, 14, 18, 6));
    QPen path(QColor(255, 220, 120), 1.5, Qt::DashLine);
    painter.setPen(path);
    painter.drawLine(QPointF(253, 24), QPointF(200, 44));
    painter.setBrush(QColor(255, 220, 120));
    painter.drawEllipse(QPointF(200, 45), 2.5, 2.5);
    painter.setPen(QColor(235, 240, 255));
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSize(13);
    painter.setFont(font);
    painter.drawText(QRectF(12, 8, 200, 28), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("AGPS"));
    return picture;
}

CFTPDlg::CFTPDlg(LinkController& link, const FtpSettings& settings, QWidget* parent,
                 FtpLimits limits)
    : QDialog(parent), m_link(link) {
    setWindowTitle(QStringLiteral("FTP"));
    // IFtpView is a private base, so this conversion is possible only inside the class.
    IFtpView& view = *this;
    m_session = std::make_unique<PredictedEphemerisSession>(link, view, limits);

    auto* banner = new QLabel(this);
    banner->setPixmap(QPixmap::fromImage(FtpBannerPicture()));
    auto* intro = new QLabel(QString::fromUtf8(kIntroText), this);
    intro->setWordWrap(true);

    m_host = new QLineEdit(QString::fromStdString(settings.server.host), this);
    m_host->setObjectName(QStringLiteral("ftpHost"));
    m_name = new QLineEdit(QString::fromStdString(settings.server.user), this);
    m_name->setObjectName(QStringLiteral("ftpName"));
    m_password = new QLineEdit(QString::fromStdString(settings.server.password), this);
    m_password->setObjectName(QStringLiteral("ftpPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_port = new QLineEdit(QString::number(settings.server.port), this);
    m_port->setObjectName(QStringLiteral("ftpPort"));
    m_folder = new QLineEdit(QString::fromStdString(settings.folder), this);
    m_folder->setObjectName(QStringLiteral("ftpFolder"));
    // The folder changes only through ChooseFolder, so what is shown is a directory picked there
    // or the one from the settings.
    m_folder->setReadOnly(true);
    auto* choose = new QToolButton(this);
    choose->setText(QStringLiteral("..."));
    connect(choose, &QToolButton::clicked, this, &CFTPDlg::ChooseFolder);

    auto* fields = new QGridLayout;
    AddRow(fields, 0, QStringLiteral("Host:"), m_host);
    AddRow(fields, 1, QStringLiteral("Name:"), m_name);
    AddRow(fields, 2, QStringLiteral("Pwd:"), m_password);
    AddRow(fields, 3, QStringLiteral("Port:"), m_port, QStringLiteral("1-65535"));
    AddRow(fields, 4, QStringLiteral("Folder:"), m_folder);
    // The folder row was added without a hint, which leaves its third cell for this button.
    fields->addWidget(choose, 4, 2);

    m_status = new QLineEdit(QString::fromUtf8(kFtpIdleStatus), this);
    m_status->setObjectName(QStringLiteral("ftpStatus"));
    m_status->setReadOnly(true);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ftpProgress"));
    // SetFtpProgress passes its percentage on unscaled, so the range has to be 0 to 100.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);

    m_connect = new QPushButton(QStringLiteral("Connect"), this);
    m_connect->setDefault(true);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    connect(m_connect, &QPushButton::clicked, this, &CFTPDlg::Connect);
    connect(m_close, &QPushButton::clicked, this, &CFTPDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addWidget(intro);
    layout->addLayout(fields);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addLayout(ButtonRow({m_connect, m_close}));
}

// Closes the session only if it is still open; after a normal close, reject has called Close
// already.
CFTPDlg::~CFTPDlg() {
    // The worker posts to this dialog: it ends before the dialog goes.
    if (m_session->IsOpen()) {
        m_session->Close();
    }
    // Destroyed here by hand, while the dialog and the widgets that the session reports to still
    // exist.
    m_session.reset();
}

bool CFTPDlg::Open() {
    return m_session->Open();
}

// Copies the fields into plain values on the GUI thread, so the session needs no access to the
// edits. Host and port lose surrounding blanks, while name and password go through exactly as
// typed, since a blank may belong to them.
void CFTPDlg::Connect() {
    FtpServer server;
    server.host = m_host->text().trimmed().toStdString();
    server.user = m_name->text().toStdString();
    server.password = m_password->text().toStdString();
    server.port = ParseFtpPort(m_port->text().trimmed().toStdString());
    m_session->Connect(server, m_folder->text().toStdString());
}

// The session is closed before the dialog hides, so the modal loop in RunAgpsDialog returns with
// the transfer already told to end.
void CFTPDlg::reject() {
    m_session->Close();
    QDialog::reject();
}

void CFTPDlg::ChooseFolder() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Download folder"), m_folder->text());
    // A cancelled choice keeps the folder shown.
    if (!folder.isEmpty()) {
        m_folder->setText(folder);
    }
}

void CFTPDlg::SetFtpStatus(const std::string& text) {
    // The text is converted to a QString owned by the lambda, because the caller's string may be
    // gone when a posted action runs.
    RunOnThreadOf(this, [this, text = QString::fromStdString(text)] { m_status->setText(text); });
}

void CFTPDlg::SetFtpProgress(int percent) {
    RunOnThreadOf(this, [this, percent] { m_progress->setValue(percent); });
}

void CFTPDlg::SetFtpButtons(bool connectEnabled, bool closeEnabled) {
    // Both states travel in one action, so the GUI thread applies them together.
    RunOnThreadOf(this, [this, connectEnabled, closeEnabled] {
        m_connect->setEnabled(connectEnabled);
        m_close->setEnabled(closeEnabled);
    });
}

void RunAgpsDialog(LinkController& link, const ISettingsStore& settings,
                   const std::string& startDirectory, QWidget* parent) {
    CFTPDlg dialog(link, LoadFtpSettings(settings, startDirectory), parent);
    // A session that does not open leaves nothing to show; the dialog is a local object and is
    // destroyed on return.
    if (!dialog.Open()) {
        return;
    }
    dialog.exec();
}

}  // namespace orbilux::ui
