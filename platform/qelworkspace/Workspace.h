#pragma once

#include "qelui/Drawbot.h"
#include "qelui/OSWindow.h"

// The application's window tree, as far as dialogs need it: the main window, its workspace
// (which supplies drawing) and the node that modal dialogs hang from.
namespace qelworkspace::workspace {

class Workspace {
public:
    virtual ~Workspace() = default;
    virtual qelui::drawbot::SupplierInterface* GetDrawingSupplier() const = 0;
};

class TopLevelWindow {
public:
    virtual ~TopLevelWindow() = default;
    /// Null when the window has no workspace.
    virtual Workspace* GetWorkspace() const = 0;
    /// The operating-system window behind it.
    virtual qelui::ui::OS_Window* GetOSWindow() const = 0;
};

/// The parent of a modal dialog (opaque to its users).
struct ModalDialogParentNode {
    const void* node = nullptr;
};

struct WorkspaceUtils {
    /// Null when there is no main window.
    static TopLevelWindow* FindMainTopLevelWindow();
    static ModalDialogParentNode GetModalDialogParentNode();
};

namespace testing {
void SetMainWindowMissing(bool missing);
void SetWorkspaceMissing(bool missing);
void ResetWorkspace();
}  // namespace testing

}  // namespace qelworkspace::workspace
