// "TbStrandelSupport::MediaLayer": the media layer's libraries in their fixed order, the
// plug-ins, linked media and the media manager's mode. The step reports one progress text
// per component it starts, none of its own.
#include <atomic>
#include <memory>

#include <tbs/LinkedMedia.h>

#include "be/FileCache.h"
#include "frame/ProgressAdapter.h"
#include "frame/StartupSteps.h"
#include "frame/StepRecords.h"
#include "frame/TraceSite.h"
#include "mf/MediaManager.h"
#include "ml/ImporterHost.h"
#include "ml/MediaLayer.h"
#include "qelcore/DebugDatabase.h"
#include "qelcore/Directories.h"
#include "qelcore/FileSupport.h"
#include "qelcore/Listener.h"
#include "qelcore/Messaging.h"
#include "tbcore/Utility.h"
#include "tethra/TethraMedia.h"
#include "yrl/Messages.h"

namespace tbs::startup {
namespace {

using qelcore::messaging::Message;
using qelcore::messaging::MessageID;
using qelcore::messaging::MessageIdentifier;

constexpr const char* kCategory = "MediaLayerInitializer";
constexpr const char* kPluginCacheMarker = "ClearPluginCacheOnLaunch.txt";
constexpr const char* kEnableTransmitKey = "TbUI.Video.EnableTransmit";

// The optional parts that the start brought up, so that the termination stops exactly
// those (whatever the application answers by then).
struct StartedParts {
    bool importerHost = false;
    bool tethraMedia = false;
};

// The flags sit in a function-local static, built on first use. StartMediaLayer writes them and
// StopMediaLayer reads them, so they outlast both calls.
StartedParts& Started() {
    static StartedParts parts;
    return parts;
}

// With no media manager this does nothing, so a suspend or resume message that arrives then is
// harmless. The start does not use it for its last line because it wants the exception instead.
void SetMediaManagerMode(int32_t mode) {
    if (auto manager = MF::GetMediaManager()) manager.CheckedGet()->SetMode(mode);
}

class MediaLayerListener : public qelcore::messaging::Listener {
public:
    // The stations were given this object's address, so both registrations must go before the
    // memory does. StartMediaLayer adds them, not a constructor; the destructor removes them
    // wherever the listener is dropped.
    ~MediaLayerListener() override {
        qelcore::messaging::RemoveRawListener(YRL::kStation_AppSuspend, this);
        qelcore::messaging::RemoveRawListener(YRL::kStation_AppResume, this);
    }

    void HandleMessage(const Message& message) override {
        static std::atomic<MessageIdentifier> suspendedID{0};
        static std::atomic<MessageIdentifier> resumedID{0};
        if (message.GetMessageID() == MessageID<YRL::ApplicationSuspendedMessage>(suspendedID))
            SetMediaManagerMode(MF::kMediaManagerMode_Suspended);
        else if (message.GetMessageID() == MessageID<YRL::ApplicationResumedMessage>(resumedID))
            SetMediaManagerMode(MF::kMediaManagerMode_Active);
    }
};

// Lives only while the step starts the media layer: the foundation's status texts of that
// time reach the application through the progress adapter.
class StatusMessageListener : public qelcore::messaging::Listener {
public:
    // Registering in the constructor and removing in the destructor ties the listening to a scope.
    // As a local of StartMediaLayer it also ends when a component's start throws.
    explicit StatusMessageListener(ProgressFunction progress) : progress_(std::move(progress)) {
        qelcore::messaging::AddRawListener(YRL::kStation_AboutDialog, this);
    }
    ~StatusMessageListener() override { qelcore::messaging::RemoveRawListener(YRL::kStation_AboutDialog, this); }

    void HandleMessage(const Message& message) override {
        static std::atomic<MessageIdentifier> statusID{0};
        if (message.GetMessageID() != MessageID<YRL::SetStatusTextMessage>(statusID)) return;
        // The cast is valid only because the identifier was compared above. The test for empty is
        // needed because calling an empty boost::function throws.
        if (!progress_.empty()) progress_(static_cast<const YRL::SetStatusTextMessage&>(message).GetText());
    }

private:
    ProgressFunction progress_;
};

// Owns the suspend and resume listener between start and termination. Resetting the pointer
// destroys the listener, which takes it off both stations.
std::unique_ptr<MediaLayerListener>& TheListener() {
    static std::unique_ptr<MediaLayerListener> listener;
    return listener;
}

// The trace gets the whole sentence, the application only the component's name. The progress
// function in the callbacks was wrapped by SetupInitializationConfig, which makes "Initializing
// (VideoRenderer)" out of u"VideoRenderer" when the default text is used.
void Announce(const MediaLayerStepConfig& config, const char* trace, const char16_t* component) {
    TBS_TRACE(6, kCategory, trace);
    ReportProgress(config.callbacks, component);
}

// The debug flag can only add the transmit host, never take it away: it is read only when the
// configuration says no, and counts as false when not set.
bool ShouldStartTransmitHost(const MediaLayerStepConfig& config) {
    return config.transmit ||
           qelcore::debug::GetDebugFlag(qelcore::debug::DebugDatabase::Instance(), kEnableTransmitKey, false);
}

// Either source is enough. The marker file in the package directory counts by its existence alone;
// its contents are not read and it is not removed here, so it asks for a clearing at each start
// while it stays there.
bool ShouldClearPluginCache(const MediaLayerStepConfig& config) {
    if (config.clearPluginCache) return true;
    return qelcore::filesupport::File(qelcore::filesupport::Dir::PackageDir().NativePath() / kPluginCacheMarker)
        .Exists();
}

void StartMediaLayer(const MediaLayerStepConfig& config) {
    auto listener = std::make_unique<MediaLayerListener>();
    qelcore::messaging::AddRawListener(YRL::kStation_AppSuspend, listener.get());
    qelcore::messaging::AddRawListener(YRL::kStation_AppResume, listener.get());
    // Moving the unique_ptr does not move the listener, so the addresses registered above stay
    // valid. A listener left from an earlier start is destroyed here and unregisters itself.
    TheListener() = std::move(listener);

    StatusMessageListener status(config.callbacks.progress);
    // Forgets the parts of an earlier start before the new one records its own.
    Started() = {};

    Announce(config, "Initializing BrambletSupport", u"BrambletSupport");
    ML::BrambletSupport::Initialize();
    // The exporter host comes up in two stages: its classes are registered here, and its
    // Initialize follows only after the renderer and the transmit decision.
    if (config.exporterHost) {
        Announce(config, "Initializing ExporterHost", u"ExporterHost");
        ML::ExporterHost::RegisterClasses();
    }
    if (tbcore::utility::IsImporterHostAvailable()) {
        Announce(config, "Initializing ImporterHost", u"ImporterHost");
        ImporterHost::Initialize();
        // Set only after Initialize has returned, so a start that threw is not recorded as done.
        Started().importerHost = true;
    }
    Announce(config, "Initializing VideoRenderer", u"VideoRenderer");
    ML::VideoRenderer::Initialize();
    if (ShouldStartTransmitHost(config)) {
        Announce(config, "Initializing TransmitHost", u"TransmitHost");
        ML::InitializeTransmitHost();
    } else {
        ML::SetDefaultTransmitEnabled(false);
    }
    if (config.exporterHost) {
        // Trace only: the application already got the ExporterHost text when the classes were
        // registered, and a second Announce would show it twice.
        TBS_TRACE(6, kCategory, "Initializing ExporterHost");
        ML::ExporterHost::Initialize();
    }
    Announce(config, "Initializing PluginSupport", u"PluginSupport");
    ML::PluginSupport::Initialize();
    // The clearing has to stay between the start of PluginSupport and LoadAllPlugins, so that the
    // loading below does not begin with the old cache.
    if (ShouldClearPluginCache(config)) {
        TBS_TRACE(5, kCategory, "Clearing Plug-In Cache");
        ML::ClearPluginCache();
    }
    ML::PluginSupport::LoadAllPlugins({}, false);
    if (tbcore::utility::IsImporterHostAvailable()) {
        Announce(config, "Initializing TethraMedia", u"TethraMedia");
        TethraMedia::Initialize();
        Started().tethraMedia = true;
        if (!config.callbacks.selectTethraMediaSource.empty())
            SetSelectTethraMediaSource(config.callbacks.selectTethraMediaSource);
        ML::SuppressPeakFileGeneration(true);
        ML::SuppressAudioConforming(true);
    }
    // Required here: an empty manager throws the null-pointer exception out of the step.
    MF::GetMediaManager().CheckedGet()->SetMode(MF::kMediaManagerMode_Active);
}

// Runs largely against the order of the start, with BrambletSupport, the first one up, going down
// last. The optional importer parts follow the recorded flags, while the exporter host follows the
// configuration, which is why the record must still exist. The listener goes at the very end.
void StopMediaLayer(const MediaLayerStepConfig& config) {
    BE::ShutdownMediaRelinking();
    if (Started().tethraMedia) {
        // Open media files are flushed while TethraMedia is still up, and only if this step
        // started it.
        MF::FileManager::FlushOpenFilesToTemporaryLimit(0);
        TBS_TRACE(6, kCategory, "Terminating TethraMedia");
        TethraMedia::Shutdown();
    }
    TBS_TRACE(6, kCategory, "Terminating PluginSupport");
    ML::PluginSupport::Shutdown();
    TBS_TRACE(6, kCategory, "Terminating TransmitHost");
    ML::TerminateTransmitHost();  // started or not
    TBS_TRACE(6, kCategory, "Terminating VideoRenderer");
    ML::VideoRenderer::Shutdown();
    if (Started().importerHost) {
        TBS_TRACE(6, kCategory, "Terminating ImporterHost");
        ImporterHost::Shutdown();
    }
    if (config.exporterHost) {
        TBS_TRACE(6, kCategory, "Terminating ExporterHost");
        ML::ExporterHost::Shutdown();
    }
    TBS_TRACE(6, kCategory, "Terminating BrambletSupport");
    ML::BrambletSupport::Shutdown();
    Started() = {};
    TheListener().reset();
}

}  // namespace

// Answers true whether or not it did anything: without a record there is no configuration to start
// from, and a second call finds the step already initialized.
bool InitializeMediaLayerStep() {
    auto& state = MediaLayerStepState();
    if (state.initialized || !state.record) return true;
    // Set before the work, so that a start that throws partway still counts as initialized and
    // TerminateMediaLayerStep will run the stop.
    state.initialized = true;
    TBS_TRACE(6, kCategory, "Initializing MediaLayer");
    StartMediaLayer(*state.record);
    return true;  // the record stays until termination, which reads exporterHost
}

void TerminateMediaLayerStep() {
    auto& state = MediaLayerStepState();
    if (!state.initialized) return;
    // Cleared first, so a repeated call returns at once. The record is released only after
    // StopMediaLayer has used it; a new start then needs a newly stored one.
    state.initialized = false;
    TBS_TRACE(6, kCategory, "Terminating MediaLayer");
    if (state.record) StopMediaLayer(*state.record);
    state.record.reset();
}

namespace testing {
// Leaves the step's state and record as they are and shuts no library down; only the listener and
// the flags go.
void ResetMediaLayerStep() {
    TheListener().reset();
    Started() = {};
}
}  // namespace testing

}  // namespace tbs::startup
