/*
 * Builds a small fixed-size dialog by placing each child at a position in dialog units, with no
 * layout manager; the OK button closes it through accept.
 */
#include "ui/about_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "ui/dialog_units.h"
#include "ui/pictures.h"

#ifndef ORBILUX_BUILD_DATE
// Stands in when the build defines no date, so the licence line still compiles.
#define ORBILUX_BUILD_DATE "unknown"
#endif

namespace orbilux::ui {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About GPS"));
    setFixedSize(DluSize(235, 55));
    auto* icon = new QLabel(this);
    icon->setPixmap(ApplicationIcon().pixmap(32, 32));
    // Only the position scales with dialog units; the size stays at 32 pixels to match the pixmap.
    icon->setGeometry(QRect(QPoint(DluX(11), DluY(17)), QSize(32, 32)));
    auto* version = new QLabel(QStringLiteral("GPS Version 0.1.3"), this);
    version->setObjectName(QStringLiteral("version"));
    version->setGeometry(DluRect(40, 10, 130, 8));
    auto* licence = new QLabel(LicenceLine(), this);
    licence->setObjectName(QStringLiteral("licence"));
    licence->setGeometry(DluRect(40, 25, 135, 8));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setGeometry(DluRect(178, 7, 50, 16));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QString CAboutDlg::LicenceLine() {
    return QStringLiteral("MIT licence, built %1").arg(QLatin1String(ORBILUX_BUILD_DATE));
}

}  // namespace orbilux::ui
