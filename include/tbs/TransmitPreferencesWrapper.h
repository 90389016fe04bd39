#pragma once

#include <memory>

#include <boost/intrusive_ptr.hpp>

#include <tbs/Export.h>

#include "qelcore/PlatformTypes.h"
#include "qelui/UIViews.h"

namespace tbs {

struct TransmitPreferencesWrapperOpaque;

/// The transmit host's device settings pane in one of the application's preference dialogs.
/// Copies share the pane, which lives while a copy or a settings view handed out holds it.
class TBS_API TransmitPreferencesWrapper {
public:
    TransmitPreferencesWrapper(qelui::ui::UI_Dialog* dialog, HWND window);
    TransmitPreferencesWrapper(const TransmitPreferencesWrapper& other);
    TransmitPreferencesWrapper& operator=(const TransmitPreferencesWrapper& other);
    virtual ~TransmitPreferencesWrapper();

    /// Stores the user's choices in the host (its own result is not reported).
    void Commit();
    /// The pane as a view, with one more use; null when there is no pane.
    boost::intrusive_ptr<qelui::ui::UI_SubView> GetSettingsUI() const;

private:
    std::shared_ptr<TransmitPreferencesWrapperOpaque> state_;
};

}  // namespace tbs
