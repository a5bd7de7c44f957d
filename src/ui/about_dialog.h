#pragma once

#include <QDialog>

namespace orbilux::ui {

// "About GPS": the icon, the version line, and the licence with the build date.
class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    static QString LicenceLine();
};

}  // namespace orbilux::ui
