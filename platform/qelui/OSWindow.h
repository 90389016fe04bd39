#pragma once

#include <cstddef>

// The operating-system window behind one of the application's top-level windows.
namespace qelui::ui {

class OS_Window {
public:
    /// Lets the window handle the messages waiting for it, so that it stays responsive during
    /// a long operation on its thread. The headless stand-in has none and counts the calls.
    void UI_HandleStartupMessages();
};

namespace testing {
/// UI_HandleStartupMessages calls since the reset, over all windows.
size_t GetHandleStartupMessagesCount();
void ResetOSWindow();
}  // namespace testing

}  // namespace qelui::ui
