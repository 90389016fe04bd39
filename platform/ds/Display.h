#pragma once

#include "qelcore/ImmutableString.h"
#include "qelcore/Message.h"

// The display library's life cycle and its notice of a changed display configuration.
namespace DS {

/// Starts the display library; answers what a test set (true by default). Logged.
bool Initialize();
/// Logged.
void EnableFullScreenDisplays();
/// Logged; fine without Initialize.
void Terminate();

/// The station on which DisplayConfigurationChanged is broadcast.
qelcore::utility::ImmutableString GetDisplayConfigurationChangedStationID();

/// The monitors or their arrangement changed.
class DisplayConfigurationChanged : public qelcore::messaging::MessageT<DisplayConfigurationChanged> {};

bool IsInitialized();
bool AreFullScreenDisplaysEnabled();

namespace testing {
void SetInitializeResult(bool result);
void ResetDisplay();
}  // namespace testing

}  // namespace DS
