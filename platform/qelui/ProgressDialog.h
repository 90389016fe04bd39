#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qelcore/RefCountedObjectWithWeakPtr.h"
#include "qelcore/StringConversion.h"
#include "qelcore/Threads.h"
#include "qelui/Drawbot.h"
#include "qelworkspace/Workspace.h"

namespace qelui::dialogs {

bool testing_PressCancel();

/// A progress dialog. Headless: it draws nothing and records what it is told; its modal run
/// is the main thread's modal loop. Counted by uses (born with none).
class UI_ProgressDialog : public qelcore::utility::RefCountedObjectWithWeakPtr {
public:
    /// `cancelButton` offers the user a cancel; the two other flags are kept.
    UI_ProgressDialog(drawbot::SupplierInterface* supplier, const qelcore::UTF16String& text,
                      const qelcore::UTF16String& secondText, qelworkspace::workspace::ModalDialogParentNode parent,
                      bool cancelButton, bool flag2, bool flag3);

    void SetShowsPercent(bool shows);
    void SetIndeterminate(bool indeterminate);
    void Display(bool show);
    void SetProgress(uint32_t value, uint32_t maximum, const qelcore::UTF16String& text);

    /// Runs the main thread's modal loop until EndModal or a cancel by the user (true when
    /// cancelled). False at once off the main thread.
    bool RunModal();
    void EndModal();
    bool IsCancelled() const;

    /// Everything the dialog was told, kept after it goes.
    struct Record {
        qelcore::UTF16String text;
        qelcore::UTF16String secondText;
        bool cancelButton = false;
        bool flag2 = false;
        bool flag3 = false;
        bool showsPercent = false;
        bool indeterminate = false;
        std::vector<bool> displays;
        std::vector<std::pair<uint32_t, uint32_t>> progress;  // value, maximum
        bool ranModal = false;
        bool endedModal = false;
        bool cancelled = false;
        bool destroyed = false;
    };

protected:
    ~UI_ProgressDialog() override;

private:
    friend bool testing_PressCancel();
    std::shared_ptr<Record> record_;
    qelcore::threads::ModalRun run_;
};

namespace testing {
/// Records of every dialog made since the reset, in order.
std::vector<std::shared_ptr<const UI_ProgressDialog::Record>> GetProgressDialogRecords();
/// Presses cancel on the dialog running modally now (a dialog without a cancel button
/// ignores it); answers whether a dialog took it.
bool PressCancel();
void ResetProgressDialogs();
}  // namespace testing

}  // namespace qelui::dialogs
