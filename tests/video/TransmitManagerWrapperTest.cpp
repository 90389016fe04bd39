/*
 * Checks TransmitManagerWrapper by what reaches the ML transmit manager behind it. The fixture
 * gives each test an initialized host and an empty call log; a test then acts through the wrapper
 * and reads back the log, the manager's instance record or its list of sent frames. Creating a
 * wrapper already makes calls on the manager, so tests that compare later calls clear the log
 * again first.
 */
#include <gtest/gtest.h>
#include <tbs/TransmitManagerWrapper.h>

#include <atomic>

#include "VideoFrameTestFrames.h"
#include "ml/MediaLayer.h"
#include "ml/Transmit.h"
#include "qelcore/CallLog.h"
#include "qelcore/Errors.h"

namespace {

using namespace videotest;
using namespace qelmediatypes;
using tbs::TransmitManagerWrapper;

// Keeps the entries that start with "ML::ITransmitManager::" and cuts off that prefix of 22
// characters, so "ML::ITransmitManager::StopPlayback()" becomes "StopPlayback()". The prefix and
// the 22 must change together.
std::vector<std::string> ManagerCalls() {
    std::vector<std::string> calls;
    for (const auto& call : qelcore::testing::GetCallLog())
        if (call.rfind("ML::ITransmitManager::", 0) == 0) calls.push_back(call.substr(22));
    return calls;
}

TransmitManagerWrapper::Settings HD() {
    return {1920, 1080, TickTime::FromMilliseconds(40), PixelAspectRatio(1, 1), kFieldType_UpperFirst};
}

class TransmitManagerWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the clear so that anything logged while the host starts isn't counted. It
        // also brings the host back after a test that terminated it.
        ML::InitializeTransmitHost();
        qelcore::testing::ClearCallLog();
    }
};

TEST_F(TransmitManagerWrapperTest, CreationBuildsTheInstanceRecordAndSetsTheManagerUp) {
    std::atomic<int> notified{0};
    TransmitManagerWrapper wrapper(HD(), [&] { ++notified; });
    auto manager = ML::testing::GetLastTransmitManager();
    ASSERT_TRUE(manager);
    EXPECT_EQ(ManagerCalls(), (std::vector<std::string>{"Setup(0, true)"}));

    const auto record = manager->GetInstance();
    // Value-initialized, so its byte ranges serve as the all-zero reference for the parts of the
    // record that must stay empty.
    const ML::tmInstance zero{};
    EXPECT_EQ(std::memcmp(record.leading, zero.leading, sizeof zero.leading), 0);
    EXPECT_EQ(std::memcmp(record.further, zero.further, sizeof zero.further), 0);
    EXPECT_EQ(std::memcmp(record.trailing, zero.trailing, sizeof zero.trailing), 0);
    EXPECT_EQ(record.firstCompared, 0);
    EXPECT_EQ(record.secondCompared, 1);
    EXPECT_EQ(record.width, 1920);
    EXPECT_EQ(record.height, 1080);
    EXPECT_EQ(record.parNumerator, 1u);
    EXPECT_EQ(record.parDenominator, 1u);
    // The record holds the length of one frame in ticks, here 40 ms, not a number of frames per
    // second.
    EXPECT_EQ(record.frameRate, TickTime::FromMilliseconds(40).GetTicks());
    EXPECT_EQ(record.fieldType, 1);
    // Pins the binary layout: a member added or resized ahead of width or frameRate would shift
    // these offsets.
    EXPECT_EQ(offsetof(ML::tmInstance, width), 96u);
    EXPECT_EQ(offsetof(ML::tmInstance, frameRate), 112u);

    ML::testing::NotifyDeviceChange(manager);  // the application's function reaches the host unchanged
    EXPECT_EQ(notified.load(), 1);
}

TEST_F(TransmitManagerWrapperTest, ActivationAndDeactivationPassTheHostValues) {
    ML::testing::SetTransmitDevices(true, false);
    TransmitManagerWrapper wrapper(HD(), {});
    qelcore::testing::ClearCallLog();
    wrapper.Activate();
    wrapper.Deactivate(false);
    wrapper.Deactivate(true);  // the host deactivates on suspend by default
    ML::testing::SetDeactivateOnSuspend(false);
    wrapper.Deactivate(true);  // devices stay active while suspended
    wrapper.Deactivate(false);
    wrapper.StopPlayback();
    EXPECT_TRUE(wrapper.HasVideoDevice());
    EXPECT_FALSE(wrapper.HasAudioDevice());
    // Four Deactivate calls leave three entries. Deactivate(true) reaches the manager while the
    // host deactivates on suspend and is dropped once that is off; Deactivate(false) goes through
    // either way.
    EXPECT_EQ(ManagerCalls(), (std::vector<std::string>{"Activate(2)", "Deactivate(3)", "Deactivate(3)", "Deactivate(3)",
                                                        "StopPlayback()", "HasVideoDevice()", "HasAudioDevice()"}));
}

TEST_F(TransmitManagerWrapperTest, PushedFramesAreSentWithoutACopyAndANullFrameAsAnEmptyOne) {
    TransmitManagerWrapper wrapper(HD(), {});
    auto manager = ML::testing::GetLastTransmitManager();
    const auto frame = MakePatternFrame(4, 2);
    tbs::VideoFrameWrapper data;
    ASSERT_EQ(data.AssignFrame(frame), 1);
    qelcore::testing::ClearCallLog();
    wrapper.PushVideoFrame(&data);
    wrapper.PushVideoFrame(nullptr);
    // A push is a PrepareFrame followed by a SendFrame, and a null frame goes through the same
    // pair instead of being skipped.
    EXPECT_EQ(ManagerCalls(), (std::vector<std::string>{"PrepareFrame(1, -1, 2, 4)", "SendFrame(frame, -1)",
                                                        "PrepareFrame(1, -1, 2, 4)", "SendFrame(empty, -1)"}));
    const auto sent = ML::testing::GetSentFrames(manager);
    ASSERT_EQ(sent.size(), 2u);
    // Comparing the pointers, not the pixels, is what proves that no copy was made.
    EXPECT_EQ(sent[0].Get(), frame.Get());
    EXPECT_FALSE(sent[1]);
}

TEST_F(TransmitManagerWrapperTest, SettingsChangedSetsARecordOnlyWhenAComparedFieldDiffers) {
    TransmitManagerWrapper wrapper(HD(), {});
    auto manager = ML::testing::GetLastTransmitManager();
    auto setCount = [] {
        size_t n = 0;
        for (const auto& c : ManagerCalls()) n += c.rfind("SetInstance", 0) == 0;
        return n;
    };
    qelcore::testing::ClearCallLog();
    wrapper.SettingsChanged(HD());
    EXPECT_EQ(setCount(), 0u);

    auto rate = HD();
    rate.frameRate = TickTime::FromMilliseconds(20);
    auto field = HD();
    field.fieldType = kFieldType_LowerFirst;
    auto par = HD();
    par.pixelAspectRatio = PixelAspectRatio(1, 2);
    for (const auto& changed : {rate, field, par}) {
        // Without this step the second and third formats would differ from the one before in two
        // fields, not one. The clear after it hides the set it may cause.
        wrapper.SettingsChanged(HD());  // back to the first format (a set when it differs)
        qelcore::testing::ClearCallLog();
        wrapper.SettingsChanged(changed);
        EXPECT_EQ(setCount(), 1u);
    }
    // The changed ratio came last in the list, so its 1/2 is still in the manager's record.
    EXPECT_EQ(manager->GetInstance().parDenominator, 2u);

    // The manager's own record decides, also in the fields the settings never change.
    for (int which = 0; which < 2; ++which) {
        wrapper.SettingsChanged(HD());
        auto record = manager->GetInstance();
        (which == 0 ? record.firstCompared : record.secondCompared) = 5;
        record.leading[0] = 9;  // not compared
        // Goes past the wrapper, whose last settings were HD. Comparing the new settings with
        // remembered ones would find no difference and skip the set expected below.
        manager->SetInstance(record);
        qelcore::testing::ClearCallLog();
        wrapper.SettingsChanged(HD());
        EXPECT_EQ(setCount(), 1u) << which;
        // The 9 did not trigger the set, but it is gone afterwards: the set doesn't carry over the
        // manager's old leading bytes.
        EXPECT_EQ(manager->GetInstance().leading[0], 0);
    }
}

TEST_F(TransmitManagerWrapperTest, CopiesShareTheManagerAndAMovedFromWrapperHoldsNothing) {
    TransmitManagerWrapper first(HD(), {});
    // Fetched before `other` is built, because that wrapper sets up a manager of its own, which
    // would then be the last one.
    auto manager = ML::testing::GetLastTransmitManager();
    TransmitManagerWrapper copy(first);
    TransmitManagerWrapper moved(std::move(first));
    copy.PushVideoFrame(nullptr);
    moved.PushVideoFrame(nullptr);
    EXPECT_EQ(ML::testing::GetSentFrames(manager).size(), 2u);
    EXPECT_THROW(first.Activate(), qelcore::config::NullPtrException);  // NOLINT(bugprone-use-after-move)

    TransmitManagerWrapper other(HD(), {});
    other = std::move(moved);
    other.PushVideoFrame(nullptr);
    // The third frame arrives at the first manager, so the move assignment replaced the one
    // `other` was created with.
    EXPECT_EQ(ML::testing::GetSentFrames(manager).size(), 3u);
}

TEST_F(TransmitManagerWrapperTest, WithoutTheTransmitHostEveryCallThrows) {
    ML::TerminateTransmitHost();
    try {
        // The constructor itself must throw, so no wrapper without a manager ever comes out of it.
        TransmitManagerWrapper wrapper(HD(), {});
        FAIL() << "no manager, yet created";
    } catch (const qelcore::config::NullPtrException& e) {
        EXPECT_NE(e.TypeName().find("ITransmitManager"), std::string::npos) << e.TypeName();
    }
}

TEST_F(TransmitManagerWrapperTest, TheProcessWideSwitchIsTheHosts) {
    EXPECT_TRUE(TransmitManagerWrapper::IsEnabled());
    TransmitManagerWrapper::SetEnabled(false);
    // Asking the host directly shows that the static setter changed the host's switch and not a
    // flag kept by the wrapper.
    EXPECT_FALSE(ML::IsTransmitEnabled());
    EXPECT_FALSE(TransmitManagerWrapper::IsEnabled());
}

}  // namespace
