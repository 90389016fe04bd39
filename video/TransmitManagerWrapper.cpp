/*
 * Sends video frames to external playback devices through a transmit manager. Each wrapper holds
 * shared state with one manager, which is created and set up in the constructor and reached
 * through a checked accessor. Frames are converted, prepared by the manager and then sent, while a
 * settings change is passed on only if the resulting format differs.
 */
#include <tbs/TransmitManagerWrapper.h>
#include <tbs/VideoFrameWrapper.h>

#include "ml/Transmit.h"
#include "qelcore/Errors.h"

namespace tbs {

// Held by shared_ptr, so copies of a wrapper drive the same manager.
struct TransmitManagerWrapperOpaque {
    qelcore::classref::InterfaceRef<ML::ITransmitManager> manager;
};

namespace {

// Value-initialised, so fields not set here are zero. The two compared indices are fixed at 0 and
// 1.
ML::tmInstance MakeInstance(const TransmitManagerWrapper::Settings& settings) {
    ML::tmInstance instance{};
    instance.firstCompared = 0;
    instance.secondCompared = 1;
    instance.width = settings.width;
    instance.height = settings.height;
    instance.parNumerator = settings.pixelAspectRatio.GetNumerator();
    instance.parDenominator = settings.pixelAspectRatio.GetDenominator();
    instance.frameRate = settings.frameRate.GetTicks();
    instance.fieldType = settings.fieldType;
    return instance;
}

// Compares exactly the fields MakeInstance fills. A field added there must be added here too, or
// SettingsChanged would ignore a change to it. The aspect ratio is compared term by term, so 2/2
// and 1/1 count as different.
bool SameFormat(const ML::tmInstance& a, const ML::tmInstance& b) {
    return a.firstCompared == b.firstCompared && a.secondCompared == b.secondCompared && a.width == b.width &&
           a.height == b.height && a.parNumerator == b.parNumerator && a.parDenominator == b.parDenominator &&
           a.frameRate == b.frameRate && a.fieldType == b.fieldType;
}

// The manager works on lists, so the single frame is wrapped in one. PrepareFrame fills prepared,
// which is what gets sent, so the two calls must stay in this order.
void PushTransmitFrame(const qelcore::classref::InterfaceRef<ML::ITransmitManager>& manager,
                       const qelplayer::VideoFrameData* data) {
    ML::TransmitFrameList frames;
    frames.push_back({ToFrameworkVideoFrame(data), qelcore::utility::ImmutableString()});
    qelcore::classref::InterfaceRef<MF::IVideoFrame> prepared;
    manager->PrepareFrame(frames, -1, 2, 4, prepared, std::shared_ptr<void>(),
                          qelmediatypes::color::ColorManagementSettings{});
    manager->SendFrame(prepared, -1);
}

/// The manager of a wrapper's state; a moved-from wrapper is a broken contract, reported as
/// the null-pointer exception rather than a crash.
ML::ITransmitManager& Manager(const std::shared_ptr<TransmitManagerWrapperOpaque>& state) {
    if (!state) qelcore::config::DoThrowNullPtrException("tbs::TransmitManagerWrapperOpaque");
    return *state->manager.CheckedGet();
}

}  // namespace

TransmitManagerWrapper::TransmitManagerWrapper(const Settings& settings, std::function<void()> notify)
    : state_(std::make_shared<TransmitManagerWrapperOpaque>()) {
    state_->manager = ML::CreateTransmitManager(MakeInstance(settings), std::move(notify),
                                                qelcore::classref::InterfaceRef<ML::ITransmitAudioHost>());
    // Setup goes through the checked accessor, so a manager that was not created is caught here
    // and not at first use.
    Manager(state_).Setup(0, true);
}

TransmitManagerWrapper::TransmitManagerWrapper(const TransmitManagerWrapper& other) = default;
// Moving leaves the other wrapper's state null; calling a method that needs the manager on it then
// throws, until it is assigned again.
TransmitManagerWrapper::TransmitManagerWrapper(TransmitManagerWrapper&& other) noexcept = default;
TransmitManagerWrapper& TransmitManagerWrapper::operator=(const TransmitManagerWrapper& other) = default;
TransmitManagerWrapper& TransmitManagerWrapper::operator=(TransmitManagerWrapper&& other) noexcept = default;
TransmitManagerWrapper::~TransmitManagerWrapper() = default;

void TransmitManagerWrapper::Activate() { Manager(state_).Activate(2); }

void TransmitManagerWrapper::Deactivate(bool forSuspend) {
    // Suspending leaves the manager active unless the global setting asks for deactivation; a call
    // with forSuspend false always goes through.
    if (forSuspend && !ML::GetDeactivateOnSuspend()) return;
    Manager(state_).Deactivate(3);
}

void TransmitManagerWrapper::StopPlayback() { Manager(state_).StopPlayback(); }
bool TransmitManagerWrapper::HasAudioDevice() const { return Manager(state_).HasAudioDevice(); }
bool TransmitManagerWrapper::HasVideoDevice() const { return Manager(state_).HasVideoDevice(); }
void TransmitManagerWrapper::PushVideoFrame(const qelplayer::VideoFrameData* frame) {
    // Called only for its check: the next line dereferences state_ directly, which would crash on
    // a moved-from wrapper.
    Manager(state_);
    PushTransmitFrame(state_->manager, frame);
}

void TransmitManagerWrapper::SettingsChanged(const Settings& settings) {
    // Asks the manager for its current format rather than keeping a copy here, so a change made
    // through another copy of the wrapper is taken into account. Equal settings leave the manager
    // undisturbed.
    const auto current = Manager(state_).GetInstance();
    const auto wanted = MakeInstance(settings);
    if (!SameFormat(current, wanted)) Manager(state_).SetInstance(wanted);
}

// Neither call touches state_, so both also work on a moved-from wrapper.
bool TransmitManagerWrapper::IsEnabled() { return ML::IsTransmitEnabled(); }
void TransmitManagerWrapper::SetEnabled(bool enabled) { ML::SetTransmitEnabled(enabled); }

}  // namespace tbs
