/*
 * Counts startup-message calls in one process-wide atomic, so calls from different windows and
 * threads add up until a test resets it.
 */
#include "qelui/OSWindow.h"

#include <atomic>

namespace qelui::ui {
namespace {
std::atomic<size_t>& HandledCount() {
    static std::atomic<size_t> count{0};
    return count;
}
}  // namespace

void OS_Window::UI_HandleStartupMessages() { HandledCount().fetch_add(1); }

namespace testing {
size_t GetHandleStartupMessagesCount() { return HandledCount().load(); }
void ResetOSWindow() { HandledCount().store(0); }
}  // namespace testing

}  // namespace qelui::ui
