#pragma once

#include "qelcore/PlatformTypes.h"

namespace MF {

/// Keeps count of who depends on an application window, so the framework knows which windows
/// it may still draw to.
class PlatformWindowManager {
public:
    /// Adds one dependency on `window` (null is ignored). Logged.
    static void Register(HWND window);
    /// Releases one dependency; a window without one is ignored. Logged.
    static void RemoveDependency(HWND window);
};

namespace testing {
/// The dependencies still held on `window`.
int GetWindowDependencyCount(HWND window);
void ResetPlatformWindowManager();
}  // namespace testing

}  // namespace MF
