#pragma once

#include <vector>

#include "ml/Transmit.h"
#include "qelcore/PlatformTypes.h"
#include "qelui/UIViews.h"

namespace ML {

class ITransmitPlugin {
public:
    // Invented for the stand-in: the host's id of this interface is not known.
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{6F1B2C3D-7A10-4E5B-9C21-5354414E4603}");

protected:
    ~ITransmitPlugin() = default;
};

/// The transmit host's device settings, as a view for a preference dialog. Born with no use;
/// the last ReleaseUseCount deletes it.
class TransmitDevicePane : public qelui::ui::UI_SubView {
public:
    TransmitDevicePane(qelui::ui::UI_Dialog* dialog, HWND window,
                       const std::vector<qelcore::classref::InterfaceRef<ITransmitPlugin>>& plugins, bool first,
                       bool second);
    /// Stores the user's choices; answers what a test set (true by default). Logged.
    bool Commit();

    qelui::ui::UI_Dialog* GetDialog() const { return dialog_; }
    HWND GetWindow() const { return window_; }

private:
    ~TransmitDevicePane() override;
    qelui::ui::UI_Dialog* dialog_;
    HWND window_;
};

namespace testing {
void SetPaneCommitResult(bool result);
/// Panes alive, and commits made since the last reset.
int LivePaneCount();
int GetPaneCommitCount();
void ResetTransmitDevicePanes();
}  // namespace testing

}  // namespace ML
