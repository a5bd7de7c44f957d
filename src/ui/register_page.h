#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace orbilux {
class LinkController;
}

namespace orbilux::ui {

class ReportList;

// The Register page: reads a receiver register ("Get Register") and writes the clock dividers
// ("Configure Register"); both commands write their rows into the page's response list. Controls
// carry object names ("registerMessages", "registerAddress", "registerGet", "registerMs",
// "registerNs", "registerPllDiv", "registerConfigure").
class CMessage : public QWidget {
    Q_OBJECT

public:
    explicit CMessage(LinkController& link, QWidget* parent = nullptr);

    // The response list, for the rows of LogList::Register.
    QListWidget& Messages();

public slots:
    void GetRegister();
    void ConfigureRegister();

private:
    LinkController& m_link;
    ReportList* m_messages = nullptr;
    QLineEdit* m_address = nullptr;
    QPushButton* m_get = nullptr;
    QLineEdit* m_ms = nullptr;
    QLineEdit* m_ns = nullptr;
    QLineEdit* m_pllDiv = nullptr;
    QPushButton* m_configure = nullptr;
};

}  // namespace orbilux::ui
