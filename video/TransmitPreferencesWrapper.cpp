/*
 * Holds one settings pane for the transmit preferences behind a shared, opaque state, so callers
 * can commit it or show its view without seeing the pane's type.
 */
#include <tbs/TransmitPreferencesWrapper.h>

#include "ml/TransmitDevicePane.h"

namespace tbs {

struct TransmitPreferencesWrapperOpaque {
    ML::TransmitDevicePane* pane = nullptr;
};

TransmitPreferencesWrapper::TransmitPreferencesWrapper(qelui::ui::UI_Dialog* dialog, HWND window) {
    auto* pane = new ML::TransmitDevicePane(dialog, window, {}, false, false);
    // This use belongs to the state and is given back by the deleter below, so the two calls must
    // stay paired.
    pane->AddUseCount();
    // The state's use goes with the last copy; the pane goes with its last use.
    state_.reset(new TransmitPreferencesWrapperOpaque{pane}, [](TransmitPreferencesWrapperOpaque* state) {
        if (state->pane != nullptr) state->pane->ReleaseUseCount();
        delete state;
    });
}

// Copies share one state and one pane, so Commit through any copy reaches the same settings.
TransmitPreferencesWrapper::TransmitPreferencesWrapper(const TransmitPreferencesWrapper& other) = default;
TransmitPreferencesWrapper& TransmitPreferencesWrapper::operator=(const TransmitPreferencesWrapper& other) = default;
TransmitPreferencesWrapper::~TransmitPreferencesWrapper() = default;

void TransmitPreferencesWrapper::Commit() {
    if (state_ && state_->pane) state_->pane->Commit();
}

boost::intrusive_ptr<qelui::ui::UI_SubView> TransmitPreferencesWrapper::GetSettingsUI() const {
    if (!state_ || state_->pane == nullptr) return nullptr;
    return boost::intrusive_ptr<qelui::ui::UI_SubView>(state_->pane);
}

}  // namespace tbs
