/*
 * Keeps a shared record of what each progress dialog is told and lets a test press cancel on the
 * one running modally. A constructor adds its record to a process-wide list, the setters write to
 * it, and the destructor only marks it, so the record outlives the dialog. One mutex guards the
 * records and the stack of modal dialogs; it is held for brief updates and released around the
 * modal loop.
 */
#include "qelui/ProgressDialog.h"

#include <mutex>

namespace qelui::dialogs {
namespace {

struct Dialogs {
    std::mutex mutex;
    std::vector<std::shared_ptr<UI_ProgressDialog::Record>> records;
    std::vector<UI_ProgressDialog*> modal;  // innermost last
};

Dialogs& TheDialogs() {
    // Never deleted, so a dialog destroyed during program exit can still lock the mutex.
    static Dialogs* dialogs = new Dialogs;
    return *dialogs;
}

}  // namespace

UI_ProgressDialog::UI_ProgressDialog(drawbot::SupplierInterface*, const qelcore::UTF16String& text,
                                     const qelcore::UTF16String& secondText,
                                     qelworkspace::workspace::ModalDialogParentNode, bool cancelButton, bool flag2,
                                     bool flag3)
    : record_(std::make_shared<Record>()) {
    record_->text = text;
    record_->secondText = secondText;
    record_->cancelButton = cancelButton;
    record_->flag2 = flag2;
    record_->flag3 = flag3;
    std::lock_guard lock(TheDialogs().mutex);
    TheDialogs().records.push_back(record_);
}

UI_ProgressDialog::~UI_ProgressDialog() {
    std::lock_guard lock(TheDialogs().mutex);
    record_->destroyed = true;
}

void UI_ProgressDialog::SetShowsPercent(bool shows) {
    std::lock_guard lock(TheDialogs().mutex);
    record_->showsPercent = shows;
}

void UI_ProgressDialog::SetIndeterminate(bool indeterminate) {
    std::lock_guard lock(TheDialogs().mutex);
    record_->indeterminate = indeterminate;
}

void UI_ProgressDialog::Display(bool show) {
    std::lock_guard lock(TheDialogs().mutex);
    record_->displays.push_back(show);
}

void UI_ProgressDialog::SetProgress(uint32_t value, uint32_t maximum, const qelcore::UTF16String&) {
    std::lock_guard lock(TheDialogs().mutex);
    record_->progress.emplace_back(value, maximum);
}

bool UI_ProgressDialog::RunModal() {
    // Refused before anything is recorded, so ranModal stays false for such a call.
    if (!qelcore::threads::CurrentThreadIsMainThread()) return false;
    {
        std::lock_guard lock(TheDialogs().mutex);
        record_->ranModal = true;
        TheDialogs().modal.push_back(this);
    }
    // The lock must be free here: SetProgress, EndModal and a cancel all take it while the loop
    // runs, and holding it would block the very calls that end the loop.
    run_.Run();
    std::lock_guard lock(TheDialogs().mutex);
    // Removes this dialog by value, so the stack stays right even if it is no longer the
    // innermost.
    std::erase(TheDialogs().modal, this);
    return record_->cancelled;
}

void UI_ProgressDialog::EndModal() {
    {
        std::lock_guard lock(TheDialogs().mutex);
        record_->endedModal = true;
    }
    run_.End();
}

bool UI_ProgressDialog::IsCancelled() const {
    std::lock_guard lock(TheDialogs().mutex);
    return record_->cancelled;
}

namespace testing {

std::vector<std::shared_ptr<const UI_ProgressDialog::Record>> GetProgressDialogRecords() {
    std::lock_guard lock(TheDialogs().mutex);
    // Copies the list but shares the records, so later calls on a dialog show through the returned
    // pointers.
    return {TheDialogs().records.begin(), TheDialogs().records.end()};
}

bool PressCancel() { return testing_PressCancel(); }

void ResetProgressDialogs() {
    std::lock_guard lock(TheDialogs().mutex);
    TheDialogs().records.clear();
}

}  // namespace testing

bool testing_PressCancel() {
    UI_ProgressDialog* dialog = nullptr;
    {
        std::lock_guard lock(TheDialogs().mutex);
        if (TheDialogs().modal.empty()) return false;
        // Only the innermost dialog gets the press: if A runs B and B has no cancel button, the
        // answer is false and A is not tried.
        dialog = TheDialogs().modal.back();
        if (!dialog->record_->cancelButton) return false;
        dialog->record_->cancelled = true;
    }
    dialog->run_.End();
    return true;
}

}  // namespace qelui::dialogs
