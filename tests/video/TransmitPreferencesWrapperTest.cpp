/*
 * Checks how TransmitPreferencesWrapper creates, hands out and shares one device pane. The first
 * test follows dialog, window and commits through to the pane; the second tracks the pane's use
 * count until the last holder lets go.
 */
#include <gtest/gtest.h>
#include <tbs/TransmitPreferencesWrapper.h>

#include <memory>

#include "ml/TransmitDevicePane.h"
#include "qelcore/CallLog.h"

namespace {

using tbs::TransmitPreferencesWrapper;

// An invented non-null handle; the tests only check that it arrives unchanged.
HWND Window() { return reinterpret_cast<HWND>(uintptr_t(0x2000)); }

TEST(TransmitPreferencesWrapperTest, PaneIsMadeForTheDialogAndCommitIgnoresItsResult) {
    qelui::ui::UI_Dialog dialog;
    TransmitPreferencesWrapper prefs(&dialog, Window());
    // The whole log is compared without a clear, so it must be empty when the test starts.
    EXPECT_EQ(qelcore::testing::GetCallLog(),
              (std::vector<std::string>{"ML::TransmitDevicePane::TransmitDevicePane(0, false, false)"}));
    auto view = prefs.GetSettingsUI();
    auto* pane = dynamic_cast<ML::TransmitDevicePane*>(view.get());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetDialog(), &dialog);
    EXPECT_EQ(pane->GetWindow(), Window());

    ML::testing::SetPaneCommitResult(false);
    prefs.Commit();
    prefs.Commit();
    EXPECT_EQ(ML::testing::GetPaneCommitCount(), 2);
}

TEST(TransmitPreferencesWrapperTest, SettingsViewsCountUsesAndKeepThePaneAfterTheWrapper) {
    boost::intrusive_ptr<qelui::ui::UI_SubView> held;
    {
        qelui::ui::UI_Dialog dialog;
        auto prefs = std::make_unique<TransmitPreferencesWrapper>(&dialog, Window());
        auto first = prefs->GetSettingsUI();
        // One use belongs to the wrapper's state and one to `first`.
        EXPECT_EQ(first->GetUseCount(), 2u);
        auto second = prefs->GetSettingsUI();
        EXPECT_EQ(second.get(), first.get());
        EXPECT_EQ(first->GetUseCount(), 3u);
        second.reset();

        TransmitPreferencesWrapper copy(*prefs);  // shares the state's one use
        EXPECT_EQ(first->GetUseCount(), 2u);
        // The copy still holds the shared state, so the count stays at 2.
        prefs.reset();
        EXPECT_EQ(first->GetUseCount(), 2u);
        // Raises the count to 3; leaving the scope drops `first` and the state, which leaves 1.
        held = first;
    }
    EXPECT_EQ(ML::testing::LivePaneCount(), 1);
    EXPECT_EQ(held->GetUseCount(), 1u);
    held.reset();
    EXPECT_EQ(ML::testing::LivePaneCount(), 0);
}

}  // namespace
