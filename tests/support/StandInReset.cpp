#include "support/StandInReset.h"

#include <tbs/LinkedMedia.h>

#include "be/Action.h"
#include "be/MediaFactory.h"
#include "be/Project.h"
#include "be/ProjectProviders.h"
#include "be/SequenceEditing.h"
#include "be/XMLStringReader.h"
#include "ds/Display.h"
#include "ds/DisplaySurface.h"
#include "ds/GPUSniffer.h"
#include "frame/StepRecords.h"
#include "mf/MediaManager.h"
#include "ml/AudioFilterFactory.h"
#include "ml/CompilerMixer.h"
#include "ml/DisplayColorManagement.h"
#include "ml/Transmit.h"
#include "ml/TransmitDevicePane.h"
#include "mf/PlatformWindowManager.h"
#include "ml/MediaBackend.h"
#include "ml/MediaLayer.h"
#include "ml/VideoRenderer.h"
#include "qelcore/ApplicationInfo.h"
#include "qelcore/BinaryEncoding.h"
#include "qelcore/CallLog.h"
#include "qelcore/DebugDatabase.h"
#include "qelcore/Directories.h"
#include "qelcore/FileSupport.h"
#include "qelcore/Gate.h"
#include "qelcore/Initializer.h"
#include "qelcore/Localizer.h"
#include "qelcore/Logging.h"
#include "qelcore/Messaging.h"
#include "qelcore/RecursiveMutex.h"
#include "qelcore/SafeSave.h"
#include "qelcore/Threads.h"
#include "qelcore/Trace.h"
#include "qelscripting/Scripting.h"
#include "qelmediatypes/MediaTypes.h"
#include "qelui/Drawbot.h"
#include "qelui/OSWindow.h"
#include "qelui/ProgressDialog.h"
#include "qelworkspace/Workspace.h"
#include "tbcore/Utility.h"
#include "tethra/ORVServer.h"
#include "tethra/TethraMedia.h"
#include "vf/PNGCompression.h"
#include "vf/VideoFrameFactory.h"
#include "video/DisplaySurfaceWrapper.h"
#include "wkm/WKM.h"
#include "yrl/BatchOperation.h"
#include "yrl/DirectoryRegistry.h"
#include "xmp/VornexXMP.h"
#include <tbs/LinkedMedia.h>

namespace tbs::testsupport {
namespace {

class ResetListener : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { ResetStandIns(); }
};

}  // namespace

void ResetStandIns() {
    // First take down whatever a test started, while the other stand-ins still answer.
    DS::testing::ResetSurfaces();
    MF::testing::ResetPlatformWindowManager();
    ML::testing::ResetDisplayColorManagement();
    xmp::testing::ResetXMP();
    ML::testing::ResetTransmit();
    ML::testing::ResetTransmitDevicePanes();
    tbs::FillRequestTimeStatistic().Clear();
    ML::testing::ResetVideoRenderer();
    ML::testing::ResetCompilerMixer();
    qelui::ui::testing::ResetOSWindow();
    tethra::testing::ResetORVServer();
    BE::testing::SetXMLStringReaderRegistered(true);
    qelcore::config::testing::ResetInitialization();
    tbs::startup::testing::ResetStepStates();
    qelcore::debug::DebugDatabase::Instance().Clear();
    qelcore::debug::testing::ResetTrace();
    qelcore::config::testing::ResetLocalizer();
    qelmediatypes::testing::ResetTimeDisplayRates();
    qelcore::versioninfo::testing::ResetApplicationInfo();
    WKM::testing::ResetWKM();
    DS::testing::ResetGPUSniffer();
    DS::testing::ResetDisplay();
    ML::testing::ResetMediaLayer();
    MF::testing::ResetMediaManager();
    tbs::SetSelectTethraMediaSource({});
    TethraMedia::testing::ResetTethraMedia();
    YRL::testing::ResetDirectoryRegistry();
    YRL::testing::ResetMediaCacheCleaner();
    qelcore::filesupport::testing::SetDirectoryRoot({});
    BE::testing::ResetProjectProviders();
    qelscripting::testing::Reset();
    tbcore::testing::ResetUtility();
    qelcore::testing::ClearCallLog();
    qelcore::messaging::testing::Reset();
    qelcore::threads::testing::Reset();
    // The thread reset comes first and the calling thread is then registered as the main one
    // again, as SetUp did before the first test. Swapping the two would let the reset follow the
    // registration.
    qelcore::threads::RegisterMainThread();
    qelcore::threads::testing::SetGateWaitCap(std::chrono::milliseconds(0));
    qelcore::threads::testing::ResetLocks();
    qelcore::logging::testing::ClearLog();
    BE::testing::ResetBackend();
    VF::testing::ResetVideoFrames();
    VF::testing::ResetPNGCompression();
    qelui::testing::ResetDrawbot();
    qelcore::filesupport::testing::ResetFileSupportControls();
    qelcore::filesupport::testing::ResetSafeSaveControls();
    ML::testing::ResetMediaBackend();
    BE::testing::ResetMediaControls();
    ML::testing::ResetAudioFilters();
    BE::testing::ResetSequenceEditingControls();
    qelui::dialogs::testing::ResetProgressDialogs();
    qelworkspace::workspace::testing::ResetWorkspace();
    qelcore::utility::testing::SetEncodingFails(false);
}

// Runs once before the first test, on the thread that also runs the tests. GoogleTest takes
// ownership of the appended listener and deletes it, hence the bare new.
void StandInEnvironment::SetUp() {
    qelcore::threads::RegisterMainThread();
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);
}

// Nothing is left to undo: the listener has already reset the state after the last test.
void StandInEnvironment::TearDown() {}

}  // namespace tbs::testsupport
