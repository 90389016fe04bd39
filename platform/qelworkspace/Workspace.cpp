/*
 * Supplies one process-wide headless main window with its workspace and operating-system window.
 * Two atomic switches are read at each lookup, so tests can make the window or its workspace seem
 * absent while the objects stay alive. Pointers handed out before a switch is set therefore remain
 * valid.
 */
#include "qelworkspace/Workspace.h"

#include <atomic>
#include <memory>

namespace qelworkspace::workspace {
namespace {

struct Switches {
    std::atomic<bool> windowMissing{false};
    std::atomic<bool> workspaceMissing{false};
};

Switches& TheSwitches() {
    static Switches* switches = new Switches;
    return *switches;
}

class HeadlessWorkspace : public Workspace {
public:
    qelui::drawbot::SupplierInterface* GetDrawingSupplier() const override { return supplier_.get(); }

private:
    std::unique_ptr<qelui::drawbot::SupplierInterface> supplier_{qelui::drawbot::NewOSSupplier()};
};

class HeadlessWindow : public TopLevelWindow {
public:
    Workspace* GetWorkspace() const override {
        return TheSwitches().workspaceMissing.load() ? nullptr : &workspace_;
    }
    qelui::ui::OS_Window* GetOSWindow() const override { return &osWindow_; }

private:
    // Mutable because the const getters hand out non-const pointers to these members.
    mutable HeadlessWorkspace workspace_;
    mutable qelui::ui::OS_Window osWindow_;
};

HeadlessWindow& TheWindow() {
    static HeadlessWindow* window = new HeadlessWindow;
    return *window;
}

}  // namespace

TopLevelWindow* WorkspaceUtils::FindMainTopLevelWindow() {
    return TheSwitches().windowMissing.load() ? nullptr : &TheWindow();
}

// Does not read the switches, so the node is non-null even while the main window is reported
// missing.
ModalDialogParentNode WorkspaceUtils::GetModalDialogParentNode() { return {&TheWindow()}; }

namespace testing {
void SetMainWindowMissing(bool missing) { TheSwitches().windowMissing.store(missing); }
void SetWorkspaceMissing(bool missing) { TheSwitches().workspaceMissing.store(missing); }
void ResetWorkspace() {
    SetMainWindowMissing(false);
    SetWorkspaceMissing(false);
}
}  // namespace testing

}  // namespace qelworkspace::workspace
