#pragma once

#include <QWidget>
#include <atomic>
#include <functional>
#include <thread>

#include "link/settings_store.h"
#include "link/user_interface.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace orbilux::ui {

// "Convert to KML": one NMEA text file into "nmea.kml" beside it (the styled document with the
// "kmlIcon" setting's icon). The conversion runs on a worker of its own; the result comes back as
// a message. Controls carry object names ("nmeaPath", "nmeaBrowse", "nmeaConvert").
class CNMEATOKML : public QWidget {
    Q_OBJECT

public:
    using FileChooser = std::function<QString()>;

    CNMEATOKML(IUserInterface& ui, const ISettingsStore& settings, QWidget* parent = nullptr);
    ~CNMEATOKML() override;

    QString Path() const;
    // Tests pick the file instead of the open-file dialog.
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    bool Converting() const { return m_worker.joinable(); }

public slots:
    void Browse();
    void Convert();

private:
    void Finished();

    IUserInterface& m_ui;
    const ISettingsStore& m_settings;
    QLineEdit* m_path = nullptr;
    QPushButton* m_convert = nullptr;
    FileChooser m_chooseFile;
    std::atomic<bool> m_cancel{false};
    std::thread m_worker;
};

}  // namespace orbilux::ui
