#pragma once

#include <QString>

namespace orbilux::ui {

// Where one front end shows a firmware operation's status text and percent (the View page, the
// Download page, the progress window). Called on the GUI thread only.
class IProgressDisplay {
public:
    virtual void SetStatusText(const QString& text) = 0;
    virtual void SetPercent(int percent) = 0;

protected:
    ~IProgressDisplay() = default;
};

}  // namespace orbilux::ui
